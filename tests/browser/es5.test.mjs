// The consoles' browsers run old engines: every script of our own pages must be plain ES5 (no
// let or const, arrow functions, template literals or classes) and must not lean on fetch or
// Promise, which those browsers lack. Chromium runs newer scripts too, so the page tests alone
// would not notice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { parse } from 'acorn';
import { repoRoot } from './kestrova_process.mjs';

const assets = join(repoRoot, 'src', 'web', 'assets');
const missingThere = new Set(['fetch', 'Promise']);

// The scripts of a page: its inline script elements (not the Mustache templates), with the
// server's placeholder filled in.
function scriptsOf(html) {
  const filled = html.replace(/%d/g, '10').replace(/%s/g, '');
  return [...filled.matchAll(/<script(\s[^>]*)?>([\s\S]*?)<\/script>/g)]
    .filter((m) => !/\bsrc=/.test(m[1] || '') && !/\btype="(?!text\/javascript")/.test(m[1] || ''))
    .map((m) => m[2]);
}

// Every identifier in the tree, also inside nested functions.
function identifiers(node, found = []) {
  if (!node || typeof node.type !== 'string') return found;
  if (node.type === 'Identifier') found.push(node.name);
  for (const value of Object.values(node)) {
    if (Array.isArray(value)) value.forEach((child) => identifiers(child, found));
    else if (value && typeof value === 'object') identifiers(value, found);
  }
  return found;
}

const sources = [];
for (const name of readdirSync(assets).sort()) {
  const text = readFileSync(join(assets, name), 'utf8');
  if (name.endsWith('.html')) scriptsOf(text).forEach((script, i) => sources.push([`${name} script ${i + 1}`, script]));
  if (name.endsWith('.js')) sources.push([name, text]);
}

test('the pages have scripts to check', () => {
  for (const page of ['wiiu.html', 'wiiu_post.html', 'new3ds.html', '3ds.html', 'switch.html', 'kestrova.js'])
    assert.ok(sources.some(([label]) => label.startsWith(page)), page);
});

for (const [label, script] of sources) {
  test(`${label} is ES5 without fetch or Promise`, () => {
    const tree = parse(script, { ecmaVersion: 5, sourceType: 'script' });
    const used = identifiers(tree).filter((name) => missingThere.has(name));
    assert.deepEqual([...new Set(used)], []);
  });
}

test('the check itself refuses what the old engines cannot run', () => {
  for (const script of ['let a = 1;', 'const b = 2;', 'var f = () => 1;', 'var t = `x`;', 'class C {}'])
    assert.throws(() => parse(script, { ecmaVersion: 5 }), script);
  assert.deepEqual(identifiers(parse('function f() { return fetch("x"); }', { ecmaVersion: 5 })).filter((n) => missingThere.has(n)),
    ['fetch']);
});
