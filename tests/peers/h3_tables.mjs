#!/usr/bin/env node
// Writes src/game_logic/h3/h3_tables.inc: the few conventions of the H3 grid that geometry cannot
// decide, as h3-js answers them through its public functions. Everything else (face centres and
// axes, base cell centres and numbers, face neighbours, the projection and the aperture-7 steps) is
// computed by the C++ code from these.
//
//   node h3_tables.mjs > ../../src/game_logic/h3/h3_tables.inc
//
// Pinned here:
// - the icosahedron's placement: its 12 vertices (the centres of the 12 pentagon base cells);
// - each face's number and axes: the vertex at the tip of its i, j and k axis;
// - each base cell's home face;
// - for every face and res-0 lattice position the number of 60 degree turns from the face's axes to
//   the base cell's own (found by fitting sampled points' digits to h3-js's), and for each
//   pentagon the faces on which a leading digit 1 turns clockwise.
import * as h3 from 'h3-js';

const RAD = Math.PI / 180;
const AP7_ROT = Math.asin(Math.sqrt(3 / 28));
const RES0_U_GNOMONIC = 0.38196601125010500003;
const SQRT7 = Math.sqrt(7);
const SIN60 = Math.sqrt(3) / 2;

function fail(message) {
  process.stderr.write(`h3_tables: ${message}\n`);
  process.exit(1);
}

// A fixed seed, so the generated file is the same on every run.
let seed = 0x2545f491;
function random() {
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed / 4294967296;
}

const toVec = ([lat, lng]) => [Math.cos(lat) * Math.cos(lng), Math.cos(lat) * Math.sin(lng), Math.sin(lat)];
const toGeo = ([x, y, z]) => [Math.asin(Math.max(-1, Math.min(1, z))), Math.atan2(y, x)];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const norm = (a) => { const l = Math.hypot(...a); return a.map((v) => v / l); };
const sqd = (a, b) => (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2;
const posAngle = (a) => { const t = a < 0 ? a + 2 * Math.PI : a; return t >= 2 * Math.PI ? t - 2 * Math.PI : t; };
const azimuth = ([lat1, lng1], [lat2, lng2]) =>
  Math.atan2(Math.cos(lat2) * Math.sin(lng2 - lng1),
             Math.cos(lat1) * Math.sin(lat2) - Math.sin(lat1) * Math.cos(lat2) * Math.cos(lng2 - lng1));
const cellGeo = (cell) => h3.cellToLatLng(cell).map((d) => d * RAD);
const angleBetween = (a, b) => Math.abs(Math.atan2(Math.sin(a - b), Math.cos(a - b)));

// The vertices: the pentagon base cells' centres, numbered in base cell order.
const baseCells = h3.getRes0Cells().sort((a, b) => h3.getBaseCellNumber(a) - h3.getBaseCellNumber(b));
if (baseCells.length !== 122) fail('expected 122 base cells');
const pentagonCells = baseCells.filter((c) => h3.isPentagon(c));
const vertexGeo = pentagonCells.map(cellGeo);
const vertexVec = vertexGeo.map(toVec);

// The base cells are numbered by their centres' latitude, north first: the C++ code relies on it.
for (let i = 1; i < baseCells.length; i++) {
  if (!(cellGeo(baseCells[i - 1])[0] > cellGeo(baseCells[i])[0])) fail(`base cells ${i - 1} and ${i} are not in latitude order`);
}

// The faces: the triples of mutually nearest vertices, numbered as h3-js numbers the hexagon at
// their centre.
const edgeDot = Math.max(...vertexVec.slice(1).map((v) => dot(vertexVec[0], v)));
const adjacent = (a, b) => Math.abs(dot(vertexVec[a], vertexVec[b]) - edgeDot) < 1e-9;
const faces = new Array(20);
for (let a = 0; a < 12; a++) {
  for (let b = a + 1; b < 12; b++) {
    for (let c = b + 1; c < 12; c++) {
      if (!adjacent(a, b) || !adjacent(b, c) || !adjacent(a, c)) continue;
      const centre = toGeo(norm([0, 1, 2].map((k) => vertexVec[a][k] + vertexVec[b][k] + vertexVec[c][k])));
      const cell = h3.latLngToCell(centre[0] / RAD, centre[1] / RAD, 0);
      const on = h3.getIcosahedronFaces(cell);
      if (on.length !== 1 || faces[on[0]]) fail('a face centre hexagon is not on one face of its own');
      faces[on[0]] = {vertices: [a, b, c], centre, centreCell: cell};
    }
  }
}
if (faces.some((f) => !f)) fail('expected 20 faces');

// Each face's i axis: its centre hexagon's child with digit 4 lies on it, turned by the Class III
// rotation; the j and k axes follow 120 and 240 degrees on (azimuths decrease as angles grow).
for (const face of faces) {
  const child = h3.cellToChildren(face.centreCell, 1).find((c) => h3.getIndexDigit(c, 1) === 4);
  const iAz = posAngle(azimuth(face.centre, cellGeo(child)) + AP7_ROT);
  face.axes = [0, 1, 2].map((axis) => {
    const want = posAngle(iAz - axis * 2 * Math.PI / 3);
    const found = face.vertices.find((v) => angleBetween(azimuth(face.centre, vertexGeo[v]), want) < 1e-9);
    if (found === undefined) fail('a face axis points at no vertex');
    return found;
  });
  face.iAz = posAngle(azimuth(face.centre, vertexGeo[face.axes[0]]));
  face.vec = toVec(face.centre);
}

// The projection and the lattice steps, as the C++ code does them, for fitting the turns.
function closestFace(vec) {
  let best = 0;
  let bestSqd = Infinity;
  faces.forEach((f, i) => { const d = sqd(f.vec, vec); if (d < bestSqd) { bestSqd = d; best = i; } });
  return [best, bestSqd];
}
function hex2d(geo, face, res) {
  const vec = toVec(geo);
  const r0 = Math.acos(1 - sqd(faces[face].vec, vec) / 2);
  if (r0 < 1e-16) return [0, 0];
  let theta = posAngle(faces[face].iAz - posAngle(azimuth(faces[face].centre, geo)));
  if (res % 2 === 1) theta = posAngle(theta - AP7_ROT);
  let r = Math.tan(r0) / RES0_U_GNOMONIC;
  for (let i = 0; i < res; i++) r *= SQRT7;
  return [r * Math.cos(theta), r * Math.sin(theta)];
}
function normalize(c) {
  let [i, j, k] = c;
  if (i < 0) { j -= i; k -= i; i = 0; }
  if (j < 0) { i -= j; k -= j; j = 0; }
  if (k < 0) { i -= k; j -= k; k = 0; }
  const m = Math.min(i, j, k);
  return [i - m, j - m, k - m];
}
function hex2dToIjk([x, y]) {
  const a1 = Math.abs(x);
  const a2 = Math.abs(y);
  const x2 = a2 / SIN60;
  const x1 = a1 + x2 / 2;
  const m1 = Math.trunc(x1);
  const m2 = Math.trunc(x2);
  const r1 = x1 - m1;
  const r2 = x2 - m2;
  let i;
  let j;
  if (r1 < 0.5) {
    if (r1 < 1 / 3) {
      i = m1; j = r2 < (1 + r1) / 2 ? m2 : m2 + 1;
    } else {
      j = r2 < 1 - r1 ? m2 : m2 + 1;
      i = (1 - r1 <= r2 && r2 < 2 * r1) ? m1 + 1 : m1;
    }
  } else if (r1 < 2 / 3) {
    j = r2 < 1 - r1 ? m2 : m2 + 1;
    i = (2 * r1 - 1 < r2 && r2 < 1 - r1) ? m1 : m1 + 1;
  } else {
    i = m1 + 1; j = r2 < r1 / 2 ? m2 : m2 + 1;
  }
  if (x < 0) {
    if (j % 2 === 0) { i -= 2 * (i - j / 2); } else { i -= 2 * (i - (j + 1) / 2) + 1; }
  }
  if (y < 0) { i -= (2 * j + 1) >> 1; j = -j; }
  return normalize([i, j, 0]);
}
const lround = (v) => (v < 0 ? -Math.round(-v) : Math.round(v));
function up7(c, classIII) {
  const i = c[0] - c[2];
  const j = c[1] - c[2];
  return classIII ? normalize([lround((3 * i - j) / 7), lround((i + 2 * j) / 7), 0])
                  : normalize([lround((2 * i + j) / 7), lround((3 * j - i) / 7), 0]);
}
function down7(c, classIII) {
  const [iv, jv, kv] = classIII ? [[3, 0, 1], [1, 3, 0], [0, 1, 3]] : [[3, 1, 0], [0, 3, 1], [1, 0, 3]];
  return normalize([0, 1, 2].map((n) => c[0] * iv[n] + c[1] * jv[n] + c[2] * kv[n]));
}
const UNIT = [[0, 0, 0], [0, 0, 1], [0, 1, 0], [0, 1, 1], [1, 0, 0], [1, 0, 1], [1, 1, 0]];
const digitOf = (c) => UNIT.findIndex((u) => u[0] === c[0] && u[1] === c[1] && u[2] === c[2]);
// A point's res-0 lattice position and digits on a face, in that face's axes.
function faceDigits(geo, face, res) {
  let ijk = hex2dToIjk(hex2d(geo, face, res));
  const digits = new Array(res + 1).fill(0);
  for (let r = res - 1; r >= 0; r--) {
    const last = ijk;
    const classIII = (r + 1) % 2 === 1;
    ijk = up7(ijk, classIII);
    const centre = down7(ijk, classIII);
    digits[r + 1] = digitOf(normalize([last[0] - centre[0], last[1] - centre[1], last[2] - centre[2]]));
  }
  return {ijk, digits};
}
const CCW = [0, 5, 3, 1, 6, 4, 2];
const CW = [0, 3, 6, 2, 5, 1, 4];
const leading = (d) => d.find((v, r) => r > 0 && v !== 0) ?? 0;
function turned(digits, turns, pentagon, cwHere) {
  let d = digits.slice();
  const all = (table) => { d = d.map((v, r) => (r === 0 ? v : table[v])); };
  if (!pentagon) {
    for (let t = 0; t < turns; t++) all(CCW);
    return d;
  }
  if (leading(d) === 1) all(cwHere ? CW : CCW);
  for (let t = 0; t < turns; t++) {
    let found = false;
    for (let r = 1; r < d.length; r++) {
      d[r] = CCW[d[r]];
      if (!found && d[r] !== 0) {
        found = true;
        if (leading(d) === 1) all(CCW);
      }
    }
  }
  return d;
}

// Samples: random points over the globe and densely around every vertex and face edge, at every
// resolution, each with its face digits and h3-js's cell.
const entries = new Map();  // "face:i,j,k" -> samples
function sample(geo, res) {
  const [face] = closestFace(toVec(geo));
  const {ijk, digits} = faceDigits(geo, face, res);
  const cell = h3.latLngToCell(geo[0] / RAD, geo[1] / RAD, res);
  const want = [0];
  for (let r = 1; r <= res; r++) want.push(h3.getIndexDigit(cell, r));
  const key = `${face}:${ijk.join(',')}`;
  if (!entries.has(key)) entries.set(key, []);
  entries.get(key).push({digits, want, baseCell: h3.getBaseCellNumber(cell)});
}
const randomGeo = () => [Math.asin(2 * random() - 1), (2 * random() - 1) * Math.PI];
for (let n = 0; n < 200000; n++) sample(randomGeo(), 1 + Math.floor(random() * 15));
const near = (centre, spread) => {
  const v = toVec(centre);
  return toGeo(norm(v.map((c) => c + (2 * random() - 1) * spread)));
};
for (const centre of vertexGeo) {
  for (let n = 0; n < 20000; n++) sample(near(centre, 0.3 * random() ** 2), 1 + Math.floor(random() * 15));
}
for (let a = 0; a < 12; a++) {
  for (let b = a + 1; b < 12; b++) {
    if (!adjacent(a, b)) continue;
    for (let n = 0; n < 4000; n++) {
      const t = random();
      const on = norm([0, 1, 2].map((k) => vertexVec[a][k] * (1 - t) + vertexVec[b][k] * t));
      sample(near(toGeo(on), 0.05 * random() ** 2), 1 + Math.floor(random() * 15));
    }
  }
}

// The turns of every reached lattice position, and the clockwise faces of the pentagons.
const turnsOf = [];
const cwFaces = pentagonCells.map(() => new Set());
const homeCandidates = baseCells.map(() => new Set());
for (let face = 0; face < 20; face++) {
  for (let i = 0; i <= 2; i++) {
    for (let j = 0; j <= 2; j++) {
      for (let k = 0; k <= 2; k++) {
        if (Math.min(i, j, k) !== 0) continue;
        const samples = entries.get(`${face}:${i},${j},${k}`);
        if (!samples) { turnsOf.push(-1); continue; }
        const baseCell = samples[0].baseCell;
        if (samples.some((s) => s.baseCell !== baseCell)) fail(`face ${face} ${i},${j},${k} reaches two base cells`);
        const pentagon = h3.isPentagon(baseCells[baseCell]);
        const fits = [];
        for (let turns = 0; turns < 6; turns++) {
          for (const cwHere of pentagon ? [false, true] : [false]) {
            const matches = samples.every((s) => turned(s.digits, turns, pentagon, cwHere).every((d, r) => d === s.want[r]));
            if (matches) fits.push({turns, cwHere});
          }
        }
        // Five turns of a pentagon's digits (each skipping the deleted digit 1) bring them back.
        const turnSet = new Set(fits.map((f) => (pentagon ? f.turns % 5 : f.turns)));
        if (turnSet.size !== 1) fail(`face ${face} ${i},${j},${k}: ${turnSet.size} fitting turns`);
        const turns = Math.min(...fits.map((f) => f.turns));
        const cwFits = new Set(fits.map((f) => f.cwHere));
        turnsOf.push(turns);
        if (turns === 0) homeCandidates[baseCell].add(face);
        if (pentagon && cwFits.size === 1 && fits[0].cwHere) cwFaces[pentagonCells.indexOf(baseCells[baseCell])].add(face);
      }
    }
  }
}

// The home face: the one face on which the base cell's digits need no turn. A pentagon needs none
// on two of its five faces; its home is the one where it sits at the tip of the i axis.
const homeFace = baseCells.map((cell, n) => {
  const candidates = [...homeCandidates[n]];
  if (candidates.length === 1) return candidates[0];
  const vertex = pentagonCells.indexOf(cell);
  const atI = candidates.filter((f) => vertex >= 0 && faces[f].axes[0] === vertex);
  if (atI.length !== 1) fail(`base cell ${n} has no one home face`);
  return atI[0];
});

const lines = [];
lines.push('// Generated by tests/peers/h3_tables.mjs from h3-js; do not edit. A test checks it is current.');
lines.push('// clang-format off');
lines.push('');
lines.push('// The icosahedron\'s vertices (latitude, longitude in radians), numbered as the pentagons.');
lines.push('constexpr double kVertexLatLng[12][2] = {');
for (const [lat, lng] of vertexGeo) lines.push(`    {${lat.toPrecision(17)}, ${lng.toPrecision(17)}},`);
lines.push('};');
lines.push('');
lines.push('// Each face\'s vertices at the tips of its i, j and k axes.');
lines.push('constexpr int kFaceAxisVertices[20][3] = {');
for (const f of faces) lines.push(`    {${f.axes.join(', ')}},`);
lines.push('};');
lines.push('');
lines.push('// Each base cell\'s home face, by base cell number.');
lines.push('constexpr int kBaseCellHomeFace[122] = {');
for (let n = 0; n < 122; n += 16) lines.push(`    ${homeFace.slice(n, n + 16).join(', ')},`);
lines.push('};');
lines.push('');
lines.push('// The 60 degree counter-clockwise turns from a face\'s axes to the base cell\'s at each res-0');
lines.push('// lattice position (i, j, k each 0 to 2, one of them 0), in face, i, j, k order; -1 where no');
lines.push('// point of the face falls.');
lines.push('constexpr int kFaceLatticeTurns[20][19] = {');
for (let f = 0; f < 20; f++) lines.push(`    {${turnsOf.slice(f * 19, f * 19 + 19).join(', ')}},`);
lines.push('};');
lines.push('');
lines.push('// The faces on which a pentagon\'s leading digit 1 turns clockwise (-1: none), by vertex.');
lines.push('constexpr int kPentagonClockwiseFaces[12][2] = {');
for (const set of cwFaces) {
  const list = [...set].sort((a, b) => a - b);
  if (list.length > 2) fail('a pentagon turns clockwise on more than two faces');
  while (list.length < 2) list.push(-1);
  lines.push(`    {${list.join(', ')}},`);
}
lines.push('};');
lines.push('// clang-format on');
process.stdout.write(lines.join('\n') + '\n');
