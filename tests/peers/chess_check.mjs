// Replays chess games with chess.js and prints, for the start and after every move, what it says
// of the position: the FEN, the legal moves in long algebraic notation (sorted), the check flag and
// the end ("white_wins", "black_wins", "draw" or null).
// Input on stdin: [{"fen": start, "moves": ["e2e4", ...]}, ...]; output: one list per game.
import { Chess } from 'chess.js';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const games = JSON.parse(input);
  const out = games.map(({ fen, moves }) => {
    const chess = new Chess(fen);
    const seen = [];
    const look = () => {
      let end = null;
      if (chess.isCheckmate()) end = chess.turn() === 'w' ? 'black_wins' : 'white_wins';
      else if (chess.isDraw() || chess.isStalemate()) end = 'draw';
      seen.push({
        fen: chess.fen(),
        moves: chess.moves({ verbose: true }).map((m) => m.lan).sort(),
        check: chess.inCheck(),
        end,
      });
    };
    look();
    for (const move of moves) {
      const played = chess.move({ from: move.slice(0, 2), to: move.slice(2, 4),
                                  promotion: move.length > 4 ? move[4] : undefined });
      if (!played) throw new Error(`chess.js refused ${move}`);
      look();
    }
    return seen;
  });
  process.stdout.write(JSON.stringify(out));
});
