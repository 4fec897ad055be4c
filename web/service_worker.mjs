// The site's service worker: the template (web/site/sw.js) with the build's files filled
// in, each with its size and SHA-256, and the name of the cache that keeps them, derived
// from all of their contents (so a build that changes any file is a new worker and a new
// cache). web/site.mjs writes it, last.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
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
