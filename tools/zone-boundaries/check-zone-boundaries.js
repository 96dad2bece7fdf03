#!/usr/bin/env node
// Compares the built-in zone lookup with the geo-tz package its boundaries were made from, on
// random land points (points where geo-tz names a zone of its own rather than a sea zone
// "Etc/..."), spread evenly over the sphere.
//
//   cd tools/zone-boundaries && npm ci
//   node check-zone-boundaries.js ../../build/tools/zone-at [points=10000] [seed=1] [boundary-file]
//
// A point is near a border when geo-tz gives another zone somewhere within NEAR_DEGREES of it
// (eight neighbours); the agreement away from borders is reported beside the overall one.
'use strict';

const { spawnSync } = require('child_process');
const { find } = require('geo-tz/all');

const NEAR_DEGREES = 0.01;
const zoneAt = process.argv[2];
const count = Number(process.argv[3] || 10000);
let seed = Number(process.argv[4] || 1) >>> 0;
const boundaryFile = process.argv[5];  // default: the built-in boundaries
if (!zoneAt) {
  console.error('usage: check-zone-boundaries.js ZONE_AT_PROGRAM [points] [seed] [boundary-file]');
  process.exit(2);
}

function random() {  // mulberry32
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

const isSea = (zone) => zone.startsWith('Etc/');
const first = (lat, lon) => find(Math.max(-90, Math.min(90, lat)), Math.max(-180, Math.min(180, lon)))[0];

const points = [];
while (points.length < count) {
  const lat = Math.asin(2 * random() - 1) * 180 / Math.PI;
  const lon = random() * 360 - 180;
  const zone = first(lat, lon);
  if (isSea(zone)) continue;
  let nearBorder = false;
  for (const [dy, dx] of [[-1, -1], [-1, 0], [-1, 1], [0, -1], [0, 1], [1, -1], [1, 0], [1, 1]]) {
    if (first(lat + dy * NEAR_DEGREES, lon + dx * NEAR_DEGREES) !== zone) nearBorder = true;
  }
  points.push({ lat, lon, zone, nearBorder });
}

const run = spawnSync(zoneAt, boundaryFile ? [boundaryFile] : [], {
  input: points.map((p) => `${p.lat.toFixed(9)} ${p.lon.toFixed(9)}`).join('\n') + '\n',
  maxBuffer: 1 << 26,
});
if (run.status !== 0) {
  console.error(`${zoneAt} failed: ${run.stderr}`);
  process.exit(1);
}
const answers = run.stdout.toString().trim().split('\n');
if (answers.length !== points.length) {
  console.error(`expected ${points.length} answers, got ${answers.length}`);
  process.exit(1);
}

let agree = 0, away = 0, agreeAway = 0;
const misses = [];
points.forEach((p, i) => {
  const ok = answers[i] === p.zone;
  if (ok) agree++;
  else misses.push(`${p.lat.toFixed(5)} ${p.lon.toFixed(5)}: geo-tz ${p.zone}, ours ${answers[i]}` +
                   (p.nearBorder ? ' (near a border)' : ''));
  if (!p.nearBorder) {
    away++;
    if (ok) agreeAway++;
  }
});
const pct = (a, b) => (100 * a / b).toFixed(3) + '%';
misses.slice(0, 30).forEach((m) => console.log(m));
console.log(`land points: ${points.length}, agree: ${agree} (${pct(agree, points.length)})`);
console.log(`away from borders (no other zone within ${NEAR_DEGREES} deg): ${away}, ` +
            `agree: ${agreeAway} (${pct(agreeAway, away)})`);
