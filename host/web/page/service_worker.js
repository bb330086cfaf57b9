// Keeps the site for use without the network. Installing it stores every file of
// the site; from then on each request goes to the network first (so a new build
// is seen as soon as it is served) and, where the network fails, is answered from
// the store, which each answer from the network keeps up to date. The page's
// address carries the run's settings, so a page is found whatever its query, and
// the folder's own address is its index.html.
const STORE = 'vexa-site';
const SITE = [
  'index.html', 'page.js', 'page.css', 'manifest.webmanifest', 'lum.dat',
  'vexwin.js', 'vexwin.wasm', 'vexdemo.js', 'vexdemo.wasm',
  'icons/vexa-48.png', 'icons/vexa-128.png', 'icons/vexa-256.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const store = await caches.open(STORE);
    await store.addAll(SITE.map((file) => new Request(file, {cache: 'reload'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const store = await caches.open(STORE);
    const key = request.url.split('?')[0];
    try {
      const answer = await fetch(request);
      if (answer.ok) await store.put(key, answer.clone());
      return answer;
    } catch (failure) {
      // The site's folder itself is its index.html.
      const kept = await store.match(key) ||
                   (request.mode === 'navigate' ? await store.match('index.html') : undefined);
      if (kept) return kept;
      throw failure;
    }
  })());
});
