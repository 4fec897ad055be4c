// Builds of the site for the tests: the files a build's service worker keeps, and another
// build made from the site with some of its files changed, written as the build writes a
// site (web/site.mjs).
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { siteNames, writeSite } from '../../web/site.mjs';

const source = (path) => fileURLToPath(new URL(`../../web/site/${path}`, import.meta.url));

// The files the service worker of the site in `folder` keeps, as it lists them.
export function keptFiles(folder) {
  const text = readFileSync(join(folder, 'sw.js'), 'utf8');
  return JSON.parse(text.slice(text.indexOf('const BUILD = ') + 14, text.indexOf('};\n') + 1)).files.map((f) => f.name);
}

// A new folder holding another build of the site in `site`: its files with `changes`
// ({ plain name: bytes }). The files that are templates of the build (index.html, the
// manifest, the service worker) come from the sources.
export function anotherBuild(site, changes) {
  const names = siteNames(site);
  const plain = Object.fromEntries(Object.entries(names).map(([name, served]) => [served, name]));
  const all = readdirSync(site, { recursive: true, withFileTypes: true }).filter((e) => e.isFile())
    .map((e) => relative(site, join(e.parentPath ?? e.path, e.name))).filter((name) => name !== 'sw.js')
    .map((name) => plain[name] ?? name);
  const read = (name) => {
    if (changes[name]) return changes[name];
    if (names[name]) return readFileSync(join(site, names[name]));
    return readFileSync(name.endsWith('.txt') ? join(site, name) : source(name));
  };
  const folder = mkdtempSync(join(tmpdir(), 'varlo-build-'));
  writeSite({ read, names: all, folder, swTemplate: readFileSync(source('sw.js'), 'utf8') });
  return folder;
}
