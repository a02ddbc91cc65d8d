// The browser build in a real browser (headless Chromium): plays a stage to a win through the page's
// script parameter, finds the win kept after a reload, touches and clicks the game through the browser's
// own events, listens to the page's sound with the settings' switch on and off, goes offline and online,
// compares the sandbox record with the desktop game's, and starts on a damaged store in IndexedDB.
//   node tests/web/browser_test.mjs [--out DIR]
// Needs build/web (scripts/web --build-only), puppeteer-core in build/web-node and, for the comparison,
// build/default/app/facedrop. Screenshots and the page's console go to DIR (default build/web-test).
import {createRequire} from 'node:module';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const {serve} = await import(path.join(repo, 'web/serve.mjs'));
const require = createRequire(path.join(repo, 'build/web-node/package.json'));
const puppeteer = require('puppeteer-core');

const argOut = process.argv.indexOf('--out');
const out = path.resolve(argOut > 0 ? process.argv[argOut + 1] : path.join(repo, 'build/web-test'));
fs.mkdirSync(out, {recursive: true});
const consoleLog = fs.createWriteStream(path.join(out, 'console.log'));
const SEED = '7';

let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
};

const {server, port} = await serve({root: path.join(repo, 'build/web'), port: 0,
                                    mounts: {'/test/': path.join(repo, 'tests/web')}});
const base = `http://127.0.0.1:${port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'facedrop-chromium-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
});

const page = await browser.newPage();
await page.setViewport({width: 405, height: 720, deviceScaleFactor: 1, hasTouch: true});
page.on('console', (m) => consoleLog.write(`[${m.type()}] ${m.text()}\n`));
page.on('pageerror', (e) => consoleLog.write(`[pageerror] ${e.message}\n`));

// The page's sound as the speaker gets it: the loudness (RMS of the first channel) of every block the
// sound device fills, with its time.
const listen = () => {
  window.__soundBlocks = [];
  const desc = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get: desc.get,
    set(handler) {
      desc.set.call(this, handler && function(e) {
        handler.call(this, e);
        const d = e.outputBuffer.getChannelData(0);
        let sum = 0;
        for (let i = 0; i < d.length; ++i) sum += d[i] * d[i];
        window.__soundBlocks.push([performance.now(), Math.sqrt(sum / d.length)]);
        if (window.__soundBlocks.length > 2000) window.__soundBlocks.splice(0, 1000);
      });
    },
  });
};
await page.evaluateOnNewDocument(listen);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const data = (key) => page.evaluate((k) => document.documentElement.dataset[k], key);
const callOn = async (pg, fn, ...args) =>
  JSON.parse(await pg.evaluate((f, a) => Module.ccall(f, 'string', a.map(() => 'string'), a), fn, args));
const call = (fn, ...args) => callOn(page, fn, ...args);
// The sound blocks of the last `ms` milliseconds: how many, and the loudest.
const sound = (pg, ms) => pg.evaluate((ms) => {
  const since = performance.now() - ms;
  const blocks = (window.__soundBlocks || []).filter((b) => b[0] >= since);
  return {blocks: blocks.length, peak: blocks.reduce((m, b) => Math.max(m, b[1]), 0)};
}, ms);
const soundText = (s) => `${s.blocks} blocks, loudest ${s.peak.toExponential(1)}`;
// Waits until the game shows `screen` on top and takes input, closing full-screen test ads on the way as
// a player would (the app-open ad of a second launch, interstitials between screens); false on time-out or
// a page error.
const waitScreen = async (screen, seconds, pg = page) => {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const d = await pg.evaluate(() => ({...document.documentElement.dataset}));
    if (d.error) return false;
    if (d.screen === undefined) {  // the game has not started yet
      await new Promise((r) => setTimeout(r, 250));
      continue;
    }
    const card = await callOn(pg, 'facedrop_locate', 'AdCard');
    const adUp = card.x !== undefined || !/^no active object/.test(card.error || '');
    if (d.screen === screen && d.ready === '1' && !adUp) return true;
    const close = await callOn(pg, 'facedrop_locate', 'CloseAd');
    if (close.x !== undefined) {
      ads++;
      await pg.mouse.click(close.x, close.y);
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  return false;
};
let ads = 0;
// Where `name` can be pressed, waiting for it to become pressable (screens animate in).
const locate = async (name, seconds = 10, pg = page) => {
  const end = Date.now() + seconds * 1000;
  let at;
  while ((at = await callOn(pg, 'facedrop_locate', name)).x === undefined && Date.now() < end)
    await new Promise((r) => setTimeout(r, 200));
  return at;
};
const storageIdle = (pg = page) => pg.waitForFunction(() => Module.facedropSyncIdle && Module.facedropSyncIdle(),
                                                      {timeout: 10000, polling: 100});
// Presses the UI object `name` with the mouse; false when it cannot be pressed.
const press = async (name, pg = page) => {
  const at = await locate(name, 10, pg);
  if (at.x === undefined) return false;
  await pg.mouse.click(at.x, at.y);
  return true;
};
const won = (prefs) => {
  try {
    const user = JSON.parse(prefs.UserData);
    return user.Own.Pass_s_1_Easy === 1 && !!user.StageSaveInfo.s_1;
  } catch {
    return false;
  }
};

try {
  // 1. A stage played to a win by the script player, on the virtual clock, before the page goes live.
  await page.goto(`${base}?script=test/win.script&seed=${SEED}`, {waitUntil: 'load'});
  await page.waitForFunction(() => document.documentElement.dataset.script || document.documentElement.dataset.error,
                             {timeout: 300000, polling: 500});
  check(!(await data('error')), `the page started (${(await data('error')) || 'no error'})`);
  check((await data('script')) === 'passed', `the script played the stage (${await data('script')})`);
  await page.waitForFunction(() => document.documentElement.dataset.screen === 'Gameplay', {timeout: 10000});
  await new Promise((r) => setTimeout(r, 700));  // a few live frames, so the canvas shows the panel
  await page.screenshot({path: path.join(out, 'win.png')});
  const prefs1 = await call('facedrop_prefs_json');
  check(won(prefs1), 'the store holds the win');
  check(prefs1['(persistent)'] === true, 'the store is on IndexedDB');
  await storageIdle();

  // 2. A reload keeps it: the face list comes up with the face won.
  await page.goto(base, {waitUntil: 'load'});
  check(await waitScreen('SelectFace', 60), 'the face list is up after the reload');
  check(won(await call('facedrop_prefs_json')), 'the win is still in the store after the reload');
  await page.screenshot({path: path.join(out, 'facelist.png')});

  // 3. The browser's own input reaches the game: a touch, the Escape key, a mouse click, the back gesture.
  const at = await locate('s_1');
  if (check(at.x !== undefined, `the first face can be pressed (${at.error || `${Math.round(at.x)},${Math.round(at.y)}`})`)) {
    await page.touchscreen.tap(at.x, at.y);
    check(await waitScreen('SelectDifficulty', 20), 'a touch on the face opens the difficulty screen');
    await page.keyboard.press('Escape');
    check(await waitScreen('SelectFace', 20), 'Escape goes back to the face list');
    const again = await locate('s_1');
    if (check(again.x !== undefined, `the face can be pressed again (${again.error || 'yes'})`)) {
      await page.mouse.click(again.x, again.y);
      check(await waitScreen('SelectDifficulty', 20), 'a mouse click on the face opens the difficulty screen');
    }
    await page.evaluate(() => history.back());
    check(await waitScreen('SelectFace', 20), 'the browser\'s back gesture goes back to the face list');
  }

  // 3b. Turned to landscape, the page follows: the portrait game is letterboxed in the middle.
  await page.setViewport({width: 720, height: 405, deviceScaleFactor: 1, hasTouch: true});
  await new Promise((r) => setTimeout(r, 500));
  const turned = await locate('s_1');
  const gameWidth = 405 * 9 / 16, left = (720 - gameWidth) / 2;
  check(turned.x > left && turned.x < left + gameWidth && turned.y > 0 && turned.y < 405,
        `in landscape the face list sits in the middle (first face at ${Math.round(turned.x)},${Math.round(turned.y)})`);
  await page.screenshot({path: path.join(out, 'landscape.png')});
  await page.setViewport({width: 405, height: 720, deviceScaleFactor: 1, hasTouch: true});
  await new Promise((r) => setTimeout(r, 300));

  // 3c. Sound: after the first touches the face list's music reaches the page's output; the settings'
  // switch takes the music and effect levels to 0 (a button's tap sound too), and they stay so after
  // a reload, until switched on again.
  await sleep(1000);
  const playing = await sound(page, 800);
  check(playing.blocks > 0 && playing.peak > 1e-3, `the music plays in the page (${soundText(playing)})`);
  const soundSwitch = async () => {
    if (!(await press('Settings')) || !(await waitScreen('Setting', 10)) || !(await press('Sound'))) return false;
    await sleep(300);
    return press('Close');
  };
  if (check(await soundSwitch(), 'the settings\' sound switch can be pressed')) {
    await sleep(900);  // the close's tap sound, if any, falls in the window
    const quiet = await sound(page, 900);
    const levels = await call('facedrop_prefs_json');
    check(quiet.blocks > 0 && quiet.peak < 1e-5 && levels.BGM_VOLUME === 0 && levels.SFX_VOLUME === 0,
          `switched off, music and taps are silent and the levels stored as 0 (${soundText(quiet)}, ` +
              `music ${levels.BGM_VOLUME}, effects ${levels.SFX_VOLUME})`);
    await storageIdle();
    await page.reload({waitUntil: 'load'});
    check(await waitScreen('SelectFace', 60), 'the face list is up after another reload');
    await page.mouse.click(200, 400);  // a touch, so that the browser lets the page's sound start
    await sleep(1200);
    const still = await sound(page, 900);
    check(still.blocks > 0 && still.peak < 1e-5, `after the reload the sound is still off (${soundText(still)})`);
    if (check(await soundSwitch(), 'the sound switch can be pressed again')) {
      await sleep(1500);
      const back = await sound(page, 900);
      check(back.peak > 1e-3, `switched on again, the music is back (${soundText(back)})`);
    }
    check(await waitScreen('SelectFace', 20), 'back on the face list');
  }

  console.log(`(closed ${ads} full-screen test ad(s) on the way)`);

  // 4. The network: offline brings the watchdog's screen, online takes it away.
  await page.setOfflineMode(true);
  check(await waitScreen('CheckNoInternet', 20), 'going offline shows the offline screen');
  await page.screenshot({path: path.join(out, 'offline.png')});
  await page.setOfflineMode(false);
  check(await waitScreen('SelectFace', 20), 'going online closes it');

  // 5. The sandbox record: the first session's stage and ad events, in order, as the desktop game's.
  const pick = (record) => {
    const first = record.sessions.length ? record.sessions[0].id : 0;
    return record.rows.filter((r) => r.session === first)
        .map((r) => r.event)
        .filter((n) => /^(Gameplay_|mediation:|paid_ad_|ad_impression)/.test(n));
  };
  const webSession = pick(await call('facedrop_events_json'));
  check(webSession.includes('Gameplay_Start') && webSession.includes('Gameplay_Win'),
        `the record has the stage's events (${webSession.filter((n) => n.startsWith('Gameplay_')).join(', ')})`);
  const desktop = path.join(repo, 'build/default/app/facedrop');
  if (fs.existsSync(desktop)) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'facedrop-desktop-'));
    execFileSync(desktop, ['--headless', '--script', path.join(repo, 'tests/web/win.script'), '--seed', SEED,
                           '--data-dir', dir], {stdio: 'ignore'});
    const deskSession =
        pick(JSON.parse(execFileSync(desktop, ['events', '--session', 'all', '--json', '--data-dir', dir])));
    fs.rmSync(dir, {recursive: true, force: true});
    const same = JSON.stringify(webSession) === JSON.stringify(deskSession);
    if (!check(same, `the stage and ad events match the desktop game's, in order (${webSession.length} events)`)) {
      fs.writeFileSync(path.join(out, 'events-web.json'), JSON.stringify(webSession, null, 1));
      fs.writeFileSync(path.join(out, 'events-desktop.json'), JSON.stringify(deskSession, null, 1));
    }
  } else {
    console.log(`skip comparison with the desktop game: ${desktop} is not built`);
  }

  // 6. A window without storage (private browsing) plays from memory, with one notice saying so.
  const privatePage = await browser.newPage();
  await privatePage.setViewport({width: 405, height: 720, deviceScaleFactor: 1});
  await privatePage.evaluateOnNewDocument(() => {
    for (const name of ['indexedDB', 'mozIndexedDB', 'webkitIndexedDB', 'msIndexedDB'])
      Object.defineProperty(window, name, {value: undefined});
  });
  await privatePage.goto(base, {waitUntil: 'load'});
  await privatePage.waitForFunction(
      () => (document.documentElement.dataset.screen === 'SelectFace' && document.documentElement.dataset.ready === '1') ||
            document.documentElement.dataset.error, {timeout: 60000, polling: 100});
  const privateState = await privatePage.evaluate(() => ({
    error: document.documentElement.dataset.error,
    notice: getComputedStyle(document.getElementById('notice')).display !== 'none' &&
            document.querySelector('#notice span').textContent,
    prefs: JSON.parse(Module.ccall('facedrop_prefs_json', 'string', [], [])),
  }));
  check(!privateState.error && /cannot keep your progress/.test(privateState.notice || ''),
        `without storage the game plays and says so (${privateState.error || privateState.notice})`);
  check(privateState.prefs['(persistent)'] === false && !won(privateState.prefs),
        'without storage the store is the page\'s own, in memory');
  await privatePage.screenshot({path: path.join(out, 'private.png')});
  await privatePage.close();

  // 7. A store in IndexedDB that is no database: moved aside as on the desktop (the error line says so),
  // a fresh store used and kept, the game playable. In a browser context of its own.
  const context = await browser.createBrowserContext();
  const damaged = await context.newPage();
  await damaged.setViewport({width: 405, height: 720, deviceScaleFactor: 1});
  await damaged.goto(base, {waitUntil: 'load'});
  check(await waitScreen('SelectFace', 60, damaged), 'a new browser context starts the game');
  await storageIdle(damaged);
  // The game's data folder as the page keeps it: one IndexedDB record per file, by path.
  const files = (pg, change) => pg.evaluate((change) => new Promise((ok, fail) => {
    const open = indexedDB.open('/data');
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const store = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const all = store.getAll(), keys = store.getAllKeys();
      keys.onsuccess = () => {  // (requests finish in order: getAll's result is there)
        const out = {};
        keys.result.forEach((k, i) => {
          const rec = all.result[i];
          if (rec.contents) out[k] = String.fromCharCode(...rec.contents.subarray(0, 16));
          if (change && k === '/data/prefs.sqlite3') {
            rec.contents = new Uint8Array(8192).fill(0x78);
            rec.timestamp = new Date();
            store.put(rec, k);
          }
        });
        store.transaction.oncomplete = () => ok(out);
      };
    };
  }), change);
  await damaged.goto(`${base}manifest.webmanifest`);  // the same site without the game running
  const before = await files(damaged, true);
  check(/^SQLite format 3/.test(before['/data/prefs.sqlite3'] || ''), 'the store was in IndexedDB (now damaged)');
  const lines = [];
  damaged.on('console', (m) => lines.push(m.text()));
  await damaged.goto(base, {waitUntil: 'load'});
  const up = await waitScreen('SelectFace', 60, damaged);
  const aside = lines.find((l) => /prefs\.sqlite3 is unusable .*moved it aside to \/data\/prefs\.sqlite3\.corrupt-/.test(l));
  check(up && !!aside, `the damaged store is moved aside and the game starts (${aside || lines.filter((l) => /Prefs/.test(l)).join(' | ') || 'no line'})`);
  check(await press('s_1', damaged) && await waitScreen('SelectDifficulty', 20, damaged), 'the game plays on');
  await storageIdle(damaged);
  await damaged.goto(`${base}manifest.webmanifest`);
  const kept = await files(damaged, false);
  const asideKeys = Object.keys(kept).filter((k) => k.startsWith('/data/prefs.sqlite3.corrupt-'));
  check(asideKeys.length === 1 && kept[asideKeys[0]] === 'x'.repeat(16) &&
            /^SQLite format 3/.test(kept['/data/prefs.sqlite3'] || ''),
        `IndexedDB keeps the damaged copy aside and the fresh store (${Object.keys(kept).join(', ')})`);
  await context.close();
} catch (e) {
  check(false, `the test ran to its end (${e.stack || e})`);
} finally {
  await browser.close();
  server.close();
  consoleLog.end();
  fs.rmSync(profile, {recursive: true, force: true});
}
console.log(failures ? `${failures} check(s) failed; screenshots and console in ${out}` : `all passed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
