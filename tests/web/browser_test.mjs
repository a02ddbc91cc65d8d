// The browser build in a real browser (headless Chromium): plays a stage to a win through the page's
// script parameter, finds the win kept after a reload, touches and clicks the game through the browser's
// own events, goes offline and online, and compares the sandbox record with the desktop game's.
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

const data = (key) => page.evaluate((k) => document.documentElement.dataset[k], key);
const call = async (fn, ...args) =>
  JSON.parse(await page.evaluate((f, a) => Module.ccall(f, 'string', a.map(() => 'string'), a), fn, args));
// Waits until the game shows `screen` on top and takes input, closing full-screen test ads on the way as
// a player would (the app-open ad of a second launch, interstitials between screens); false on time-out or
// a page error.
const waitScreen = async (screen, seconds) => {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const d = await page.evaluate(() => ({...document.documentElement.dataset}));
    if (d.error) return false;
    if (d.screen === undefined) {  // the game has not started yet
      await new Promise((r) => setTimeout(r, 250));
      continue;
    }
    const card = await call('facedrop_locate', 'AdCard');
    const adUp = card.x !== undefined || !/^no active object/.test(card.error || '');
    if (d.screen === screen && d.ready === '1' && !adUp) return true;
    const close = await call('facedrop_locate', 'CloseAd');
    if (close.x !== undefined) {
      ads++;
      await page.mouse.click(close.x, close.y);
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  return false;
};
let ads = 0;
// Where `name` can be pressed, waiting for it to become pressable (screens animate in).
const locate = async (name, seconds = 10) => {
  const end = Date.now() + seconds * 1000;
  let at;
  while ((at = await call('facedrop_locate', name)).x === undefined && Date.now() < end)
    await new Promise((r) => setTimeout(r, 200));
  return at;
};
const storageIdle = () => page.waitForFunction(() => Module.facedropSyncIdle && Module.facedropSyncIdle(),
                                               {timeout: 10000, polling: 100});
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
