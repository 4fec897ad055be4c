// Writes the site's service worker: the template (web/site/sw.js) with the build's files
// filled in, each with its size and SHA-256, and the name of the cache that keeps them,
// derived from all of their contents (so a build that changes any file is a new worker
// and a new cache):
//   node web/service_worker.mjs SITE_FOLDER TEMPLATE FILE...   (FILE relative to SITE_FOLDER)
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const PLACEHOLDER = 'SITE_BUILD';

// The service worker's text for the files `names` of `folder`.
export function serviceWorker(folder, template, names) {
  const files = [...names].sort().map((name) => {
    const bytes = readFileSync(join(folder, name));
    return { name, size: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex') };
  });
  const content = createHash('sha256');
  for (const file of files) content.update(`${file.name} ${file.size} ${file.sha256}\n`);
  const build = { cache: `varlo-${content.digest('hex').slice(0, 16)}`, files };
  const parts = template.split(PLACEHOLDER);
  if (parts.length !== 2) throw new Error(`the template must name ${PLACEHOLDER} once`);
  return parts.join(JSON.stringify(build, null, 1));
}

export function writeServiceWorker(folder, templatePath, names) {
  writeFileSync(join(folder, 'sw.js'), serviceWorker(folder, readFileSync(templatePath, 'utf8'), names));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, template, ...names] = process.argv.slice(2);
  if (!folder || !template || names.length === 0) {
    console.error('usage: node web/service_worker.mjs SITE_FOLDER TEMPLATE FILE...');
    process.exit(2);
  }
  writeServiceWorker(folder, template, names);
}
