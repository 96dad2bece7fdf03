#!/usr/bin/env node
// Makes the compact time-zone boundary file that datasource/zones embeds, from the boundary data
// that the geo-tz package ships (land and territorial waters of every IANA zone; see LICENSE).
//
//   cd tools/zone-boundaries && npm ci && node make-zone-boundaries.js [out-file]
//
// The file is a quadtree over longitude [-179.9999, 179.9999] and latitude [-89.9999, 89.9999]
// that splits every cell at the mean of its bounds into the quadrants NE, NW, SW, SE, the
// same cells geo-tz indexes its data by. A leaf is "no zone" (open sea), one zone, or the
// zones' polygons clipped to the cell with vertices quantised to 16 bits of the cell.
// Polygons are simplified (Douglas-Peucker, SIMPLIFY_DEGREES) with every vertex on a cell edge
// and every vertex where two zones' borders meet or part kept, so neighbours stay seamless;
// cells with more than LEAF_VERTICES vertices are split further.
//
// Layout (little-endian):
//   "TVZB", u32 version 1, u32 zone count, u32 node count, u32 leaf bytes,
//   zone names (u8 length, bytes each), nodes (u32 each), leaf bytes.
//   Node: top two bits the kind, the rest its value. 0: split cell, value = index of its
//   four children (NE, NW, SW, SE), always after the node itself; 1: no zone; 2: one zone,
//   value = zone index; 3: polygons, value = offset of the leaf record in the leaf bytes.
//   Leaf record: u16 zone count, then per zone u16 zone index, u16 ring count, and per ring
//   u16 vertex count and that many (u16 x, u16 y), 0 the cell's west/south edge and 65535 its
//   east/north edge. A point lies in the first zone whose rings it is inside an odd number of.
'use strict';

const fs = require('fs');
const path = require('path');
const geobuf = require('geobuf');
const Pbf = require('pbf');

const SIMPLIFY_DEGREES = 0.0015;  // about 170 m of latitude
const LEAF_VERTICES = 256;
const MAX_EXTRA_DEPTH = 8;
const Q = 65535;

const dataDir = path.join(__dirname, 'node_modules', 'geo-tz', 'data');
const index = JSON.parse(fs.readFileSync(path.join(dataDir, 'timezones.geojson.index.json'), 'utf8'));
const geoDat = fs.readFileSync(path.join(dataDir, 'timezones.geojson.geo.dat'));

const KIND_SPLIT = 0, KIND_NONE = 1, KIND_ZONE = 2, KIND_POLYGONS = 3;

// ---- zones -------------------------------------------------------------------------------
const zoneNames = [];
const zoneIds = new Map();
function zoneId(name) {
  if (!zoneIds.has(name)) {
    zoneIds.set(name, zoneNames.length);
    zoneNames.push(name);
  }
  return zoneIds.get(name);
}

// ---- geometry ----------------------------------------------------------------------------
function childBounds(b, quadrant) {
  const midLat = (b.top + b.bottom) / 2;
  const midLon = (b.left + b.right) / 2;
  switch (quadrant) {
    case 0: return { top: b.top, bottom: midLat, left: midLon, right: b.right };
    case 1: return { top: b.top, bottom: midLat, left: b.left, right: midLon };
    case 2: return { top: midLat, bottom: b.bottom, left: b.left, right: midLon };
    default: return { top: midLat, bottom: b.bottom, left: midLon, right: b.right };
  }
}

function onCellEdge(p, b) {
  return p[0] === b.left || p[0] === b.right || p[1] === b.top || p[1] === b.bottom;
}

function clampToCell(p, b) {
  return [Math.min(Math.max(p[0], b.left), b.right), Math.min(Math.max(p[1], b.bottom), b.top)];
}

// Sutherland-Hodgman against the cell; for points inside the cell the result has the same
// crossing parity as the ring.
function clipRing(ring, b) {
  const edges = [
    [(p) => p[0] >= b.left, (p, q) => cutX(p, q, b.left)],
    [(p) => p[0] <= b.right, (p, q) => cutX(p, q, b.right)],
    [(p) => p[1] >= b.bottom, (p, q) => cutY(p, q, b.bottom)],
    [(p) => p[1] <= b.top, (p, q) => cutY(p, q, b.top)],
  ];
  let out = ring;
  for (const [inside, cut] of edges) {
    const input = out;
    out = [];
    for (let i = 0; i < input.length; i++) {
      const cur = input[i];
      const prev = input[(i + input.length - 1) % input.length];
      if (inside(cur)) {
        if (!inside(prev)) out.push(cut(prev, cur));
        out.push(cur);
      } else if (inside(prev)) {
        out.push(cut(prev, cur));
      }
    }
    if (out.length === 0) return out;
  }
  return dedupe(out);
}
function cutX(p, q, x) { return [x, p[1] + (q[1] - p[1]) * (x - p[0]) / (q[0] - p[0])]; }
function cutY(p, q, y) { return [p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]), y]; }

function dedupe(ring) {
  const out = [];
  for (const p of ring) {
    const last = out[out.length - 1];
    if (!last || last[0] !== p[0] || last[1] !== p[1]) out.push(p);
  }
  while (out.length > 1 && out[0][0] === out[out.length - 1][0] && out[0][1] === out[out.length - 1][1]) out.pop();
  return out;
}

function signedArea(ring) {
  let a = 0;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) a += (ring[j][0] - ring[i][0]) * (ring[j][1] + ring[i][1]);
  return a / 2;
}

function insideRings(rings, x, y) {
  let inside = false;
  for (const ring of rings) {
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const [xi, yi] = ring[i], [xj, yj] = ring[j];
      if ((yi > y) !== (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
  }
  return inside;
}

// An edge that does not run along one side of the cell divides the cell.
function hasInnerEdge(rings, b) {
  for (const ring of rings) {
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const p = ring[i], q = ring[j];
      const alongSide = (p[0] === q[0] && (p[0] === b.left || p[0] === b.right)) ||
                        (p[1] === q[1] && (p[1] === b.top || p[1] === b.bottom));
      if (!alongSide) return true;
    }
  }
  return false;
}

// ---- simplification ----------------------------------------------------------------------
function key(p) { return p[0] + ',' + p[1]; }

function perpendicular(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const len = Math.hypot(dx, dy);
  if (len === 0) return Math.hypot(p[0] - a[0], p[1] - a[1]);
  return Math.abs(dx * (a[1] - p[1]) - dy * (a[0] - p[0])) / len;
}

function douglasPeucker(points, keep) {
  const stack = [[0, points.length - 1]];
  while (stack.length) {
    const [s, e] = stack.pop();
    let best = -1, bestDistance = SIMPLIFY_DEGREES;
    for (let i = s + 1; i < e; i++) {
      const d = perpendicular(points[i], points[s], points[e]);
      if (d > bestDistance) { bestDistance = d; best = i; }
    }
    if (best >= 0) {
      keep[best] = true;
      stack.push([s, best], [best, e]);
    }
  }
}

// Simplifies every ring of a cell's features, keeping the vertices on the cell's edges and
// those where the set of rings that share a vertex changes, so that a border two zones share
// is simplified the same way in both.
function simplifyCell(features, b) {
  const uses = new Map();
  for (const f of features) for (const ring of f.rings) for (const p of ring) uses.set(key(p), (uses.get(key(p)) || 0) + 1);
  for (const f of features) {
    f.rings = f.rings.map((ring) => {
      const n = ring.length;
      const keep = ring.map((p, i) => {
        if (onCellEdge(p, b)) return true;
        const u = uses.get(key(p));
        return u !== uses.get(key(ring[(i + 1) % n])) || u !== uses.get(key(ring[(i + n - 1) % n]));
      });
      let pins = [];
      keep.forEach((k, i) => { if (k) pins.push(i); });
      if (pins.length === 0) {
        keep[0] = true;
        let far = 0, farDistance = -1;
        ring.forEach((p, i) => {
          const d = Math.hypot(p[0] - ring[0][0], p[1] - ring[0][1]);
          if (d > farDistance) { farDistance = d; far = i; }
        });
        keep[far] = true;
        pins = far === 0 ? [0] : [0, far];
      }
      for (let k = 0; k < pins.length; k++) {
        const s = pins[k], e = k + 1 < pins.length ? pins[k + 1] : pins[0] + n;
        const chain = [];
        for (let i = s; i <= e; i++) chain.push(ring[i % n]);
        const chainKeep = new Array(chain.length).fill(false);
        douglasPeucker(chain, chainKeep);
        chainKeep.forEach((k2, i) => { if (k2) keep[(s + i) % n] = true; });
      }
      return ring.filter((_, i) => keep[i]);
    }).filter((ring) => ring.length >= 3 && signedArea(ring) !== 0);
  }
  return features.filter((f) => f.rings.length > 0);
}

// ---- output ------------------------------------------------------------------------------
const nodes = [];
const leafChunks = [];
let leafBytes = 0;
const stats = { polygonLeaves: 0, vertices: 0, zoneLeaves: 0, noneLeaves: 0 };

function node(kind, value) {
  if (value >= 2 ** 30) throw new Error('node value too large');
  return ((kind << 30) >>> 0) + value;
}

function quantise(v, lo, hi) { return Math.min(Q, Math.max(0, Math.round((v - lo) / (hi - lo) * Q))); }

function writeLeaf(features, b) {
  const parts = [];
  const u16 = (v) => {
    if (v < 0 || v > 0xffff || !Number.isInteger(v)) throw new Error('u16 out of range: ' + v);
    const buf = Buffer.alloc(2); buf.writeUInt16LE(v); parts.push(buf);
  };
  u16(features.length);
  for (const f of features) {
    u16(f.zone);
    u16(f.rings.length);
    for (const ring of f.rings) {
      const q = dedupe(ring.map((p) => [quantise(p[0], b.left, b.right), quantise(p[1], b.bottom, b.top)]));
      u16(q.length);
      for (const p of q) { u16(p[0]); u16(p[1]); }
      stats.vertices += q.length;
    }
  }
  const buf = Buffer.concat(parts);
  const offset = leafBytes;
  leafChunks.push(buf);
  leafBytes += buf.length;
  stats.polygonLeaves++;
  return node(KIND_POLYGONS, offset);
}

function uniformLeaf(features, b) {
  const x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
  for (const f of features) {
    if (insideRings(f.rings, x, y)) { stats.zoneLeaves++; return node(KIND_ZONE, f.zone); }
  }
  stats.noneLeaves++;
  return node(KIND_NONE, 0);
}

// Returns the node word of a cell of polygons, adding its subtree to `nodes`.
function buildPolygonCell(features, b, depth) {
  features = features.filter((f) => f.rings.length > 0);
  if (!features.some((f) => hasInnerEdge(f.rings, b))) return uniformLeaf(features, b);
  const count = features.reduce((n, f) => n + f.rings.reduce((m, r) => m + r.length, 0), 0);
  if (count <= LEAF_VERTICES || depth >= MAX_EXTRA_DEPTH) return writeLeaf(features, b);
  const first = nodes.length;
  nodes.push(0, 0, 0, 0);
  for (let q = 0; q < 4; q++) {
    const cb = childBounds(b, q);
    const clipped = features.map((f) => ({
      zone: f.zone,
      rings: f.rings.map((r) => clipRing(r, cb)).filter((r) => r.length >= 3 && signedArea(r) !== 0),
    }));
    nodes[first + q] = buildPolygonCell(clipped, cb, depth + 1);
  }
  return node(KIND_SPLIT, first);
}

function readFeatures(leaf, b) {
  const collection = geobuf.decode(new Pbf(geoDat.subarray(leaf.pos, leaf.pos + leaf.len)));
  const features = [];
  for (const f of collection.features) {
    const g = f.geometry;
    const polygons = g.type === 'Polygon' ? [g.coordinates] : g.type === 'MultiPolygon' ? g.coordinates : [];
    const rings = [];
    for (const polygon of polygons) {
      for (const ring of polygon) {
        const r = dedupe(ring.map((p) => clampToCell(p, b)));
        if (r.length >= 3 && signedArea(r) !== 0) rings.push(r);
      }
    }
    if (rings.length) features.push({ zone: zoneId(f.properties.tzid), rings });
  }
  return features;
}

// Mirrors one geo-tz index node (undefined: open sea) as the node word of the same cell.
function build(indexNode, b) {
  if (indexNode === undefined) { stats.noneLeaves++; return node(KIND_NONE, 0); }
  if (Array.isArray(indexNode)) {
    if (indexNode.length === 0) throw new Error('empty zone list');
    stats.zoneLeaves++;
    return node(KIND_ZONE, zoneId(index.timezones[indexNode[0]]));
  }
  if (indexNode.pos !== undefined) return buildPolygonCell(simplifyCell(readFeatures(indexNode, b), b), b, 0);
  const first = nodes.length;
  nodes.push(0, 0, 0, 0);
  ['a', 'b', 'c', 'd'].forEach((k, q) => { nodes[first + q] = build(indexNode[k], childBounds(b, q)); });
  return node(KIND_SPLIT, first);
}

const world = { top: 89.9999, bottom: -89.9999, left: -179.9999, right: 179.9999 };
nodes.push(0);
nodes[0] = build(index.lookup, world);

const header = Buffer.alloc(20);
header.write('TVZB', 0, 'latin1');
header.writeUInt32LE(1, 4);
header.writeUInt32LE(zoneNames.length, 8);
header.writeUInt32LE(nodes.length, 12);
header.writeUInt32LE(leafBytes, 16);
const names = Buffer.concat(zoneNames.map((n) => Buffer.concat([Buffer.from([Buffer.byteLength(n)]), Buffer.from(n, 'latin1')])));
const nodeBuf = Buffer.alloc(nodes.length * 4);
nodes.forEach((v, i) => nodeBuf.writeUInt32LE(v, i * 4));
const out = Buffer.concat([header, names, nodeBuf, ...leafChunks]);
const outPath = process.argv[2] || path.join(__dirname, '..', '..', 'datasource', 'zones', 'zone_boundaries.bin');
fs.writeFileSync(outPath, out);
console.log(`${outPath}: ${out.length} bytes, ${zoneNames.length} zones, ${nodes.length} nodes, ` +
            `${stats.polygonLeaves} polygon leaves with ${stats.vertices} vertices, ` +
            `${stats.zoneLeaves} zone leaves, ${stats.noneLeaves} open-sea leaves`);
