// Figures of the browser build in headless Chromium (CPU drawing through SwiftShader):
//  - transfer: compressed bytes of a first visit (page, game, data, service-worker install) and of a reload;
//  - face list interactive: from the page's first byte to the face list taking input, first visit and reload;
//  - frames: engine step time of each frame in which a part falls (s_7 at Medium), after warm-up.
//   node bench/web/web_bench.mjs [--runs N] [--json FILE]       (needs build/web and build/web-node)
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const {serve} = await import(path.join(repo, 'web/serve.mjs'));
const require = createRequire(path.join(repo, 'build/web-node/package.json'));
const puppeteer = require('puppeteer-core');
const opt = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(opt('--runs', '3'));
const jsonFile = opt('--json', null);
// The face list's floor, as the desktop benchmark takes it (bench/run): the services' latencies of the
// page's sandbox profile and the start-up's own waits, from the game's first frame.
const startupFloor = () => {
  const profile = JSON.parse(fs.readFileSync(path.join(repo, 'assets/config/sandbox.json'), 'utf8'));
  const header = fs.readFileSync(path.join(repo, 'shell/MainController.h'), 'utf8');
  const constant = (re, fallback) => Number((re.exec(header) || [])[1] || fallback);
  const minLoading = constant(/Create\(float minLoadingTime = ([0-9.]+)f?\)/, 1.2);
  const poll = constant(/POLL_SECONDS = ([0-9.]+)f?;/, 0.1);
  const finalFill = constant(/FINAL_FILL_SECONDS = ([0-9.]+)f?;/, 0.5);
  const num = (section, key, fallback) => typeof profile[section]?.[key] === 'number' ? profile[section][key] : fallback;
  const beat = (t) => Math.ceil(t / poll - 1e-6) * poll;
  const ready = num('analytics', 'readyLatency', 0.3);
  const readiness = Math.min(beat(ready), 31 * poll);
  // (The activation is asked for on the main thread after the fetch's answer, a frame later at the soonest.)
  const fetched = ready + num('installations', 'latency', 0.1) + num('remoteConfig', 'fetchLatency', 0.8) +
                  Math.max(num('remoteConfig', 'activateLatency', 0), 1 / 60);
  const mediation = Math.max(readiness, fetched) + num('mediation', 'initLatency', 1.5);
  const adsSeen = readiness + beat(mediation - readiness);
  return Math.max(adsSeen, minLoading - 0.5) + finalFill + 4 / 60;
};
const FLOOR_S = startupFloor();
const WARMUP_FRAMES = 60;

const median = (a) => {
  const s = [...a].sort((x, y) => x - y);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const pct = (a, p) => {
  const s = [...a].sort((x, y) => x - y);
  return s.length ? s[Math.min(s.length - 1, Math.floor(p * s.length))] : NaN;
};

async function launch(profile) {
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                           userDataDir: profile,
                           args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                                  '--mute-audio']});
}

async function open(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 405, height: 720, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => {
        const d = document.documentElement.dataset;
        if (!window.__firstFrame && d.screen !== undefined) window.__firstFrame = performance.now();
        if (!window.__faceList && d.screen === 'SelectFace' && d.ready === '1') window.__faceList = performance.now();
      }).observe(document.documentElement, {attributes: true});
    });
  });
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

// Seconds from the page's first byte to the mark `name` (__faceList, __firstFrame).
async function secondsTo(page, name) {
  await page.waitForFunction((n) => window[n] || document.documentElement.dataset.error, {timeout: 120000}, name);
  return page.evaluate((n) => (window[n] - performance.getEntriesByType('navigation')[0].responseStart) / 1000, name);
}

async function oneRun() {
  const {server, port, stats} = await serve({root: path.join(repo, 'build/web'), port: 0});
  const base = `http://127.0.0.1:${port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'facedrop-bench-'));
  let browser = await launch(profile);
  const r = {};
  try {
    let page = await open(browser, base);
    r.firstFrame = await secondsTo(page, '__firstFrame');
    r.firstInteractive = await secondsTo(page, '__faceList');
    // The game's own start (main()), as the page marks it: download and compile come before it.
    r.main = await page.evaluate(() => {
      const m = performance.getEntriesByName('facedrop-main')[0];
      return m ? (m.startTime - performance.getEntriesByType('navigation')[0].responseStart) / 1000 : NaN;
    });
    await page.evaluate(() => navigator.serviceWorker.ready);
    await new Promise((ok) => setTimeout(ok, 1500));  // the worker's cache fill
    r.firstBytes = stats.bytes;
    const before = stats.bytes;
    await page.close();
    page = await open(browser, base);
    // A second launch opens on the app-open ad, which the player closes: its first frame is the figure.
    r.reloadFirstFrame = await secondsTo(page, '__firstFrame');
    await new Promise((ok) => setTimeout(ok, 3000));
    r.reloadBytes = stats.bytes - before;
    await page.close();

    // A first launch again (no app-open ad before the stage), in a profile of its own.
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    browser = await launch(profile);
    page = await open(browser, `${base}?start=Gameplay:s_7:Medium`);
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'Gameplay', {timeout: 60000});
    // The start overlay waits for a tap; then the parts fall (and stop by themselves at the bottom).
    let at = {};
    for (let i = 0; i < 100 && at.x === undefined; ++i) {
      at = JSON.parse(await page.evaluate(() => Module.ccall('facedrop_locate', 'string', ['string'], ['TapToPlay'])));
      if (at.x === undefined) await new Promise((ok) => setTimeout(ok, 200));
    }
    if (at.x !== undefined) await page.mouse.click(at.x, at.y);
    await new Promise((ok) => setTimeout(ok, 12000));
    const frames = JSON.parse(await page.evaluate(() => Module.ccall('facedrop_falling_frames_json', 'string', [], [])));
    const steady = frames.slice(WARMUP_FRAMES);
    r.frames = steady.length;
    r.frameMax = Math.max(...steady);
    r.frameP99 = pct(steady, 0.99);
    r.frameMedian = median(steady);
    r.framesOver20 = steady.filter((f) => f > 20).length;
    await page.close();
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  return r;
}

const results = [];
for (let i = 0; i < runs; ++i) {
  const r = await oneRun();
  results.push(r);
  console.error(`run ${i + 1}: ${JSON.stringify(r)}`);
}
const m = (k) => median(results.map((r) => r[k]));
const summary = {
  runs,
  firstVisitMB: m('firstBytes') / 1e6, reloadKB: m('reloadBytes') / 1e3,
  mainS: m('main'), firstFrameS: m('firstFrame'), firstInteractiveS: m('firstInteractive'), reloadFirstFrameS: m('reloadFirstFrame'),
  floorS: FLOOR_S, interactiveGoalS: FLOOR_S + 1.0,
  fallingFrames: m('frames'), frameMaxMs: m('frameMax'), frameP99Ms: m('frameP99'), frameMedianMs: m('frameMedian'),
  framesOver20: m('framesOver20'), results,
};
const row = (a, b, c) => console.log(`| ${a} | ${b} | ${c} |`);
console.log('| figure | measured (median of ' + runs + ') | goal |\n| --- | --- | --- |');
row('first visit, compressed transfer (page, game, data, offline cache)', `${summary.firstVisitMB.toFixed(2)} MB`, '≤ 12 MB');
row('reload with the service worker, transfer', `${summary.reloadKB.toFixed(1)} kB`, 'almost nothing');
row('face list interactive after the first byte, first visit', `${summary.firstInteractiveS.toFixed(2)} s`,
    `≤ ${summary.interactiveGoalS.toFixed(2)} s (floor ${FLOOR_S.toFixed(3)} s + 1.0 s)`);
row('the game\'s main() after the first byte, first visit', `${summary.mainS.toFixed(2)} s`, '');
row('first game frame after the first byte, first visit / reload', `${summary.firstFrameS.toFixed(2)} / ${summary.reloadFirstFrameS.toFixed(2)} s`, '');
row(`engine step while a part falls, after ${WARMUP_FRAMES} frames (max / p99 / median, ${summary.fallingFrames} frames)`,
    `${summary.frameMaxMs.toFixed(1)} / ${summary.frameP99Ms.toFixed(1)} / ${summary.frameMedianMs.toFixed(1)} ms`, 'no frame over 20 ms');
if (jsonFile) fs.writeFileSync(jsonFile, JSON.stringify(summary, null, 2));
