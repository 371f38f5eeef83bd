// One-off generator of reference.json, the fixture the theme tests compare against.
//
// It needs the npm package @material/material-color-utilities, installed in a scratch folder
// outside the repository; the product never uses it:
//
//   mkdir -p /tmp/mcu && cd /tmp/mcu && npm install @material/material-color-utilities@0.4.0
//   node toolkit/theme/tests/reference/generate.mjs /tmp/mcu > toolkit/theme/tests/reference/reference.json
//
// Run it again only to move the fixture to another release of the package.

import {readFileSync} from 'node:fs';
import {register} from 'node:module';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

const scratch = process.argv[2];
if (!scratch) {
  console.error('usage: node generate.mjs <folder holding node_modules/@material/material-color-utilities>');
  process.exit(2);
}
const pkgDir = join(scratch, 'node_modules', '@material', 'material-color-utilities');
const pkg = JSON.parse(readFileSync(join(pkgDir, 'package.json'), 'utf8'));
// Release 0.4.0 imports some of its own modules without the ".js" suffix, which Node's ES module
// resolver refuses; this hook retries such relative imports with the suffix.
register('data:text/javascript,' + encodeURIComponent(`
  export async function resolve(request, context, next) {
    try {
      return await next(request, context);
    } catch (error) {
      if (error.code !== 'ERR_MODULE_NOT_FOUND' || !request.startsWith('.')) throw error;
      return next(request + '.js', context);
    }
  }`));
const mcu = await import(pathToFileURL(join(pkgDir, 'index.js')).href);
const {Hct, SchemeTonalSpot, MaterialDynamicColors} = mcu;

const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

// Colours whose HCT the tests check: the seeds, the corners of the RGB cube and a scattered sample.
const seeds = [0xFFE53935, 0xFF4285F4, 0xFF00FF00, 0xFF6750A4, 0xFF808080, 0xFF050505, 0xFFFAFAFA];
const corners = [0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF];
const sample = [];
let state = 0x2545F491;
for (let i = 0; i < 200; i++) {
  // xorshift32: a fixed, well spread sample that needs no seed file.
  state ^= state << 13; state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5; state >>>= 0;
  sample.push((0xFF000000 | (state & 0xFFFFFF)) >>> 0);
}
const hct = [...seeds, ...corners, ...sample].map((argb) => {
  const h = Hct.fromInt(argb);
  return {argb: hex(argb), hue: h.hue, chroma: h.chroma, tone: h.tone};
});

// The solver over a grid of requests, most of them out of gamut at high chroma.
const solver = [];
for (const hue of [0, 27.5, 60, 101.25, 142, 180, 209.5, 250, 282.8, 320, 359.9]) {
  for (const chroma of [0, 0.5, 6, 16, 24, 36, 48, 84, 150]) {
    for (const tone of [0, 0.5, 3.7, 10, 25, 40, 49.6, 50, 60, 73.3, 87, 98, 99.99, 100]) {
      solver.push({hue, chroma, tone, argb: hex(Hct.from(hue, chroma, tone).toInt())});
    }
  }
}

const tones = [0, 4, 5, 6, 10, 12, 15, 17, 20, 22, 24, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80,
               85, 87, 90, 92, 94, 95, 96, 98, 100];
const paletteNames = ['primary', 'secondary', 'tertiary', 'neutral', 'neutralVariant', 'error'];
const roleNames = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer', 'inversePrimary',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'background', 'onBackground', 'surface', 'onSurface', 'surfaceVariant', 'onSurfaceVariant',
  'surfaceDim', 'surfaceBright', 'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
  'surfaceContainerHigh', 'surfaceContainerHighest',
  'outline', 'outlineVariant', 'shadow', 'scrim', 'inverseSurface', 'inverseOnSurface', 'surfaceTint',
];

const seedEntries = seeds.map((seed) => {
  const light = new SchemeTonalSpot(Hct.fromInt(seed), false, 0);
  const palettes = {};
  for (const name of paletteNames) {
    const p = light[name + 'Palette'];
    palettes[name] = {hue: p.hue, chroma: p.chroma, tones: Object.fromEntries(tones.map((t) => [t, hex(p.tone(t))]))};
  }
  const schemes = [];
  for (const [dark, contrast] of [[false, 0], [true, 0], [false, -1], [false, 0.5], [false, 1], [true, 1]]) {
    const s = new SchemeTonalSpot(Hct.fromInt(seed), dark, contrast);
    const roles = {};
    const roleTones = {};
    for (const name of roleNames) {
      roles[name] = hex(MaterialDynamicColors[name].getArgb(s));
      roleTones[name] = MaterialDynamicColors[name].getTone(s);
    }
    schemes.push({brightness: dark ? 'dark' : 'light', contrast, roles, tones: roleTones});
  }
  return {seed: hex(seed), palettes, schemes};
});

process.stdout.write(JSON.stringify({
  generator: `${pkg.name} ${pkg.version}, SchemeTonalSpot, default (2021) rules`,
  hct, solver, seeds: seedEntries,
}, null, 1) + '\n');
