#!/usr/bin/env node
// Checks the alchemy catalogue's texts against Node's own notions: how many emoji emoji-regex
// finds in each emoji text and whether they cover it whole, the names in Node's default sort
// (UTF-16 code units), and the recipe keys made by that sort.
//
//   node alchemy_check.mjs < input.json
//
// Input: {"emoji": [...], "names": [...], "pairs": [[a, b], ...]}; output: {"emoji": [{"count",
// "whole"}], "sortedNames": [...], "keys": [...]}.
import emojiRegex from 'emoji-regex';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const data = JSON.parse(input);
  const emoji = data.emoji.map((text) => {
    const found = [...text.matchAll(emojiRegex())];
    return {count: found.length, whole: found.length === 1 && found[0][0] === text};
  });
  const sortedNames = [...data.names].sort();
  const keys = data.pairs.map((pair) => [...pair].sort().join('+'));
  process.stdout.write(JSON.stringify({emoji, sortedNames, keys}));
});
