// A page that tries every way out of its view and into the bridge. The test reads the outcome
// from the title; the core records which commands arrived.
const port = new URLSearchParams(location.search).get('port');
const outside = `http://127.0.0.1:${port}`;
const results = [];
const note = (what) => { results.push(what); document.title = results.join(' '); };

async function attempt() {
  // An outside page in a frame, which would call the bridge from there.
  const frame = document.createElement('iframe');
  frame.src = `${outside}/frame.html`;
  document.body.appendChild(frame);

  const handler = window.webkit.messageHandlers.vorlek;
  // Calls without the page's key (what a frame, or a page from elsewhere, would send).
  try {
    const answer = await handler.postMessage(JSON.stringify({ cmd: 'stolen_by_message', args: {} }));
    note(answer.ok ? 'message-ran' : 'message-refused');
  } catch (e) {
    note('message-refused');
  }
  try {
    const res = await fetch('/__bridge/invoke', { method: 'POST', body: JSON.stringify({ cmd: 'stolen_by_post', args: {} }) });
    const answer = await res.json();
    note(answer.ok ? 'post-ran' : 'post-refused');
  } catch (e) {
    console.log(`post: ${e}`);
    note('post-failed');
  }
  // The page's own call, with its key, still works.
  const key = window.__VORLEK__.callKey;
  const own = await handler.postMessage(JSON.stringify({ key, cmd: 'own_call', args: {} }));
  note(own.ok ? 'own-ran' : 'own-refused');
  const ownPost = await fetch('/__bridge/invoke', { method: 'POST', body: JSON.stringify({ key, cmd: 'own_post', args: {} }) });
  note((await ownPost.json()).ok ? 'own-post-ran' : 'own-post-refused');
  // Last: leave for the outside page.
  setTimeout(() => { location.href = `${outside}/away.html`; note('navigated'); }, 50);
}
attempt();
