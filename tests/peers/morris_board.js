#!/usr/bin/env node
// Prints the mill board's points as the morris package builds them (three rows of eight points
// on a circle each, the side middles joined across rows), so the C++ tests can check their own
// links and mills against it. Only the board is used; the package's rules are not ours.
//
//   node morris_board.js
//
// Output: [{"row": r, "position": p, "neighbours": [indices], "mills": [[indices], ...]}, ...]
// by the package's point index, with every point taken by one team so that each lists all the
// mills through it.
'use strict';

const Morris = require('morris');

const game = new Morris({ board: { rows: 3, points: [false, true, false] }, pieces: 9, rules: false });
const board = game.board;
for (const point of board.map) point.team = 'white';
const index = (p) => board.map.indexOf(p);
const out = board.map.map((point, i) => {
  const s = point.surroundings;
  return {
    row: board.getPointPosition(i).row,
    position: board.getPointPosition(i).position,
    neighbours: [s.right, s.left, s.up, s.down].filter((p) => p).map(index),
    mills: point.mills.map((mill) => mill.map(index)),
  };
});
process.stdout.write(JSON.stringify(out));
