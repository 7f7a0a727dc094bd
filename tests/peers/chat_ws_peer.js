// A chat server on the `ws` package, for the chat socket's tests: it prints "PORT <n>" once it
// listens, then one line per thing it sees ("URL <request url>", "FRAME <text>", "BINARY",
// "GET <path>"). On each connection it first sends frames the client must ignore or read, then a
// joined frame; after the client's read frame it drops the connection, as a failing server does.
const http = require('http');
const { WebSocketServer } = require('ws');

const server = http.createServer((req, res) => {
  console.log('GET ' + req.url);
  res.writeHead(200, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify({ data: { rooms: [] } }));
});
const wss = new WebSocketServer({ server });
wss.on('connection', (socket, request) => {
  console.log('URL ' + request.url);
  socket.send(Buffer.from('{"type":"left"}'), { binary: true });
  socket.send('{"type":"Joined","room":"x"}');
  socket.send('[{"type":"left"}]');
  socket.send('{"type":"receipt","personId":"5"}');
  socket.send('{"type":"error"}');
  socket.send('{"type":"joined","room":"x","members":[{"personId":2}],"history":[],"receipts":[]}');
  socket.on('message', (data, isBinary) => {
    if (isBinary) {
      console.log('BINARY');
      return;
    }
    const text = data.toString('utf8');
    console.log('FRAME ' + text);
    if (text === '{"type":"read"}') socket.terminate();
  });
});
server.listen(0, '127.0.0.1', () => console.log('PORT ' + server.address().port));
