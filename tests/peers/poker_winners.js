#!/usr/bin/env node
// Names the winners of each showdown by pokersolver, so the stand-in's poker referee can be
// checked against a proven hand evaluator.
//
//   node poker_winners.js < showdowns.json
//
// Input: [[hand, hand, ...], ...], each hand the seven cards of one player in pokersolver's
// notation ("Th", "As"); output: per showdown the indices of the winning hands, ascending.
'use strict';

const { Hand } = require('pokersolver');

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const showdowns = JSON.parse(input);
  const answers = showdowns.map((cards) => {
    const hands = cards.map((seven) => Hand.solve(seven));
    const winners = Hand.winners(hands);
    return hands.map((hand, i) => (winners.includes(hand) ? i : -1)).filter((i) => i >= 0);
  });
  process.stdout.write(JSON.stringify(answers));
});
