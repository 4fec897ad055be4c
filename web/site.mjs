// Writes the site from the build's files (each under its plain name: varlo.wasm, page.js,
// music/tune.sf2...): every file the page loads is named by its content
// (varlo.<hash>.wasm, page.<hash>.js, music/tune.<hash>.sf2...), so that a page only ever
// loads the files of its own build and a deploy that is half done (or a host that mixes
// builds) cannot mix them; index.html, whose address is the site's, names its build's files,
// in its tags and in its list of the build's files (the `site-files` data block, read by
// the page's scripts); a script's imports of the build's files name them by content too;
// the manifest keeps its address, as browsers follow an installed app by it, and names the
// icons by content; licence texts, read by people at their addresses, keep theirs. Then the
// service worker (web/service_worker.mjs). Any other file in the folder (an earlier
// build's) is removed.
//   node web/site.mjs STAGE SITE SW_TEMPLATE NAME...   (NAME relative to STAGE, index.html
//                                                        and manifest.webmanifest among them)
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, posix, relative } from 'node:path';
import { serviceWorker } from './service_worker.mjs';

const HASH_DIGITS = 16;

// A content name: the plain name with the first 16 hex digits of the file's SHA-256 before
// its extension (music/tune.sf2: music/tune.0123456789abcdef.sf2).
export const CONTENT_NAMED = new RegExp(`\\.[0-9a-f]{${HASH_DIGITS}}\\.[A-Za-z0-9]+$`);

const ENTRY = 'index.html';
const MANIFEST = 'manifest.webmanifest';
const keepsItsName = (name) => name === ENTRY || name === MANIFEST || name.endsWith('.txt');

// The data block of index.html that lists the build's files: { plain name: content name }.
const FILES_BLOCK = /(<script id="site-files" type="application\/json">)([^<]*)(<\/script>)/;

// A script's import of another file by a relative name: `from './pad.js'`, `import './pad.js'`,
// `import('./pad.js')`.
const IMPORT = /(\b(?:from|import)\s*\(?\s*)(['"])(\.\/[^'"\n]+)\2/g;

export function contentName(name, bytes) {
  const hash = createHash('sha256').update(bytes).digest('hex').slice(0, HASH_DIGITS);
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}.${hash}${name.slice(dot)}`;
}

// The build's files as the site's index.html lists them, { plain name: content name }; a
// site whose index.html lists none (a page made of plain names) gives {}.
export function siteNames(folder) {
  const match = readFileSync(join(folder, ENTRY), 'utf8').match(FILES_BLOCK);
  return match ? JSON.parse(match[2] || '{}') : {};
}

// The name under which the site in `folder` serves the file of plain name `name`.
export function siteFile(folder, name) {
  return siteNames(folder)[name] ?? name;
}

// Writes the site in `folder`: `read(name)` gives the bytes of the build's file `name`;
// `names` are all of them, index.html and the manifest included; `swTemplate` is the
// service worker's template text.
export function writeSite({ read, names, folder, swTemplate }) {
  const map = {};
  const out = new Map(); // site name: bytes
  // Names the build's file `plain` by its content; a script's imports of the build's files
  // are named first, by theirs, and written into it, so that an importer's name covers what
  // it imports. `importers` are the scripts waiting on it.
  const nameByContent = (plain, importers = []) => {
    if (map[plain]) return map[plain];
    if (importers.includes(plain)) throw new Error(`${[...importers, plain].join(' imports ')}: a cycle`);
    let bytes = read(plain);
    if (plain.endsWith('.js')) {
      const text = bytes.toString('utf8');
      const named = text.replace(IMPORT, (whole, keyword, quote, specifier) => {
        const target = posix.join(posix.dirname(plain), specifier);
        if (!names.includes(target)) return whole;
        return `${keyword}${quote}./${posix.basename(nameByContent(target, [...importers, plain]))}${quote}`;
      });
      if (named !== text) bytes = Buffer.from(named);
    }
    map[plain] = contentName(plain, bytes);
    out.set(map[plain], bytes);
    return map[plain];
  };
  for (const plain of names) if (!keepsItsName(plain)) nameByContent(plain);
  const manifest = JSON.parse(read(MANIFEST).toString('utf8'));
  for (const icon of manifest.icons ?? []) icon.src = map[icon.src] ?? icon.src;
  out.set(MANIFEST, Buffer.from(`${JSON.stringify(manifest, null, 2)}\n`));
  for (const name of names) if (name.endsWith('.txt')) out.set(name, read(name));
  let page = read(ENTRY).toString('utf8');
  if (!FILES_BLOCK.test(page)) throw new Error(`${ENTRY} has no site-files data block`);
  page = page.replace(/\b(src|href)="([^"]+)"/g, (whole, attribute, value) =>
    (map[value] ? `${attribute}="${map[value]}"` : whole));
  page = page.replace(FILES_BLOCK, (whole, open, body, close) => `${open}${JSON.stringify(map)}${close}`);
  out.set(ENTRY, Buffer.from(page));

  for (const [name, bytes] of out) {
    mkdirSync(dirname(join(folder, name)), { recursive: true });
    writeFileSync(join(folder, name), bytes);
  }
  for (const stale of listFiles(folder)) {
    if (!out.has(stale) && stale !== 'sw.js') rmSync(join(folder, stale));
  }
  writeFileSync(join(folder, 'sw.js'), serviceWorker(folder, swTemplate, [...out.keys()]));
  return map;
}

// Every file under `folder`, relative to it.
function listFiles(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath ?? entry.path, entry.name)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [stage, folder, template, ...names] = process.argv.slice(2);
  if (!stage || !folder || !template || !names.includes(ENTRY) || !names.includes(MANIFEST)) {
    console.error('usage: node web/site.mjs STAGE SITE SW_TEMPLATE NAME... (index.html and manifest.webmanifest among them)');
    process.exit(2);
  }
  writeSite({ read: (name) => readFileSync(join(stage, name)), names, folder, swTemplate: readFileSync(template, 'utf8') });
}
