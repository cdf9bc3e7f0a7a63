// The web build in a real browser: Debian's chromium, headless, WebGL2 in software (SwiftShader), driven
// through the DevTools protocol by puppeteer-core against a static server on 127.0.0.1.
//   1. the page loads, shows the loading screen and then the main menu (a picture with sky and road);
//   2. touches start the level and steer: it reaches Playing and the route progress grows;
//   3. the autopilot page wins Level_1 with the summary the desktop build prints for the same seed;
//   4. a reload keeps the coins the win booked; a corrupt stored file starts the game afresh;
//   5. runs recorded in the page (played with touches, and the autopilot's) replay on the desktop build
//      to the page's summary; the page's ghost switch keeps the best run in its storage and drives it;
//   6. one campaign run of the desktop's (tools/summaries.py) gives the desktop's summary line.
// It writes its figures (download size, time to the main menu, frame rate and frame split at 540x960,
// whether the autopilot's numbers are bit-identical) to build/web-report.json.
// Environment: BRIM_WEB_SITE (default build/web), BRIM_NATIVE_EXE (default build/ci/app/brimstack),
// CHROMIUM (default: chromium on PATH).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { MODES, campaignQuery, campaignViewport, carFor, launchChromium } from './chromium.mjs';
import { decodePng, regionMean } from './png.mjs';
import { serve } from './server.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const site = path.resolve(process.env.BRIM_WEB_SITE || path.join(root, 'build/web'));
const nativeExe = path.resolve(process.env.BRIM_NATIVE_EXE || path.join(root, 'build/ci/app/brimstack'));
const seed = 3;
const report = {};

let server;
let browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'brimstack.wasm')), `no web build in ${site}: run scripts/web.sh --build-only`);
  server = await serve(site);
  browser = await launchChromium();
});

after(async () => {
  if (browser)
    await browser.close();
  if (server)
    server.close();
  fs.writeFileSync(path.join(root, 'build/web-report.json'), JSON.stringify(report, null, 2) + '\n');
  console.log('web report: ' + JSON.stringify(report));
});

// A page of its own storage (a fresh browser context) at 540x960 with touch, logging the game's messages.
async function openPage(context, query, log) {
  const page = await context.newPage();
  await page.setViewport({ width: 540, height: 960, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  page.on('console', m => log.push(m.text()));
  page.on('pageerror', e => log.push('pageerror: ' + e.message));
  const started = Date.now();
  await page.goto(`${server.url}/index.html?nosw${query ? '&' + query : ''}`);
  return { page, started };
}

const state = page => page.evaluate(() => window.brimstack && window.brimstack.state && window.brimstack.state());

// Polls the game's state until `ok(state)` holds; fails with the last state and the page's log.
async function waitFor(page, what, ok, seconds, log) {
  const end = Date.now() + seconds * 1000;
  let s = null;
  while (Date.now() < end) {
    s = await state(page);
    if (s && ok(s))
      return s;
    const error = await page.evaluate(() => window.brimstack && window.brimstack.startError);
    if (error)
      assert.fail(`${what}: the page reports ${error}\n${log.slice(-20).join('\n')}`);
    await new Promise(r => setTimeout(r, 100));
  }
  assert.fail(`${what}: not within ${seconds} s; last state ${JSON.stringify(s)}\n${log.slice(-20).join('\n')}`);
}

// The recording of the page's run so far, as the page's download button saves it (into `folder`).
async function downloadRecording(page, folder) {
  // Downloads are allowed per browser context, through the browser's own session.
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder,
    browserContextId: page.browserContext().id });
  await page.click('#download-run');
  const end = Date.now() + 20000;
  for (;;) {
    const files = fs.readdirSync(folder).filter(f => f.endsWith('.rec'));
    if (files.length)
      return path.join(folder, files[0]);
    assert.ok(Date.now() < end, 'the download button saves the recording');
    await new Promise(r => setTimeout(r, 100));
  }
}

// A campaign run on the desktop as tools/summaries.py makes it (a store holding only the control mode
// and the car), in that tool's line format.
function desktopCampaignRun(level, mode, car) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brimstack-web-campaign-'));
  try {
    execFileSync('python3', ['-c', 'import sys; sys.path.insert(0, sys.argv[1]); import levelstable; ' +
      'levelstable.write_store(sys.argv[2], int(sys.argv[3]), sys.argv[4])', path.join(root, 'tools'), dir,
      String(mode), car]);
    const r = spawnSync(nativeExe, ['--headless', '--autopilot', '--scene', level, '--seed', '1', '--data-dir', dir,
      '--seconds', '200'], { encoding: 'utf8' });
    return `${level} [${MODES[mode]}] exit ${r.status}: ${r.stdout.trim().split('\n').pop()}`;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The desktop build's replay of a recording: its exit status, summary line and messages.
function replayOnDesktop(file) {
  const r = spawnSync(nativeExe, ['--replay', file], { encoding: 'utf8' });
  return { status: r.status, line: r.stdout.trim().split('\n').pop(), stderr: r.stderr };
}

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

test('the page loads: the loading screen, then the main menu with sky above the road', async () => {
  const context = await browser.createBrowserContext();
  const log = [];
  const { page, started } = await openPage(context, '', log);
  const menu = await waitFor(page, 'main menu', s => s.scene === 'Level_1' && s.state === 'Idle' && s.frames > 30,
    60, log);
  report.pageLoadToMainMenuSeconds = (Date.now() - started) / 1000;
  report.longestGameFrameMsUpToMainMenu = +menu.longestGameFrameMs.toFixed(1);
  assert.deepEqual(menu.scenes.slice(0, 2), ['Boot', 'Level_1'], 'the loading screen comes first');
  assert.equal(menu.contextLost, false);
  assert.deepEqual(menu.screen, [540, 960], 'the canvas fills the portrait viewport');
  const png = decodePng(await page.screenshot({ type: 'png' }));
  const sky = regionMean(png, 0, 300, 60, 320);      // left edge above the horizon
  const road = regionMean(png, 20, 560, 100, 620);   // the road in front of the car
  const spread = Math.max(...[0, 1, 2].map(c => Math.abs(sky[c] - road[c])));
  assert.ok(spread > 40, `sky ${sky} and road ${road} should differ`);
  const whole = regionMean(png, 0, 0, png.width, png.height);
  assert.ok(whole.some(c => c > 10) && whole.some(c => c < 245), 'the picture is not blank');
  const files = ['brimstack.wasm', 'brimstack.data', 'brimstack.js'];
  report.downloadGzipMB = +(files.reduce((n, f) =>
    n + zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 6 }).length, 0) / 1e6).toFixed(2);
  // A rotation or a resize lays the game out again, at the device's pixel ratio.
  await page.setViewport({ width: 400, height: 700, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  await waitFor(page, 'resized canvas', s => s.screen[0] === 800 && s.screen[1] === 1400, 10, log);
  await context.close();
});

test('touches start the level and steer: Playing, and the route progress grows', async () => {
  const context = await browser.createBrowserContext();
  const log = [];
  const { page } = await openPage(context, '', log);
  await waitFor(page, 'main menu', s => s.scene === 'Level_1' && s.state === 'Idle' && s.frames > 30, 60, log);
  const cdp = await page.createCDPSession();
  // The first press of a hold-to-steer button starts the level; that finger holds right while a second
  // finger comes down on the left button and goes up again.
  await touch(cdp, 'touchStart', [[420, 810, 2]]);
  const playing = await waitFor(page, 'Playing', s => s.state === 'Playing', 20, log);
  await new Promise(r => setTimeout(r, 600));
  await touch(cdp, 'touchStart', [[420, 810, 2], [120, 810, 3]]);
  await new Promise(r => setTimeout(r, 300));
  await touch(cdp, 'touchEnd', [[420, 810, 2]]);
  await new Promise(r => setTimeout(r, 300));
  await touch(cdp, 'touchEnd', []);
  const later = await waitFor(page, 'progress', s => s.progress > playing.progress + 0.01, 30, log);
  assert.ok(later.states.includes('Playing'));
  // The frame rate and its split over a few seconds of driving, at 540x960.
  await new Promise(r => setTimeout(r, 3000));
  const s = await state(page);
  report.level1 = { fps: +s.fps.toFixed(1), gameFrameMs: +s.gameFrameMs.toFixed(2), drawMs: +s.drawMs.toFixed(2),
    renderer: s.renderer, size: s.screen };
  // A hidden tab pauses the game (and its sound); shown again, it plays on.
  const setHidden = hidden => page.evaluate(h => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const hidden = await waitFor(page, 'paused', s => s.paused, 10, log);
  await new Promise(r => setTimeout(r, 500));
  assert.equal((await state(page)).gameSeconds, hidden.gameSeconds, 'no game time passes in a hidden tab');
  await setHidden(false);
  await waitFor(page, 'playing on', s => !s.paused && s.gameSeconds > hidden.gameSeconds, 10, log);
  await context.close();
});

test('a run played with touches in the page, steered badly, replays on the desktop to the same summary', async () => {
  const context = await browser.createBrowserContext();
  const log = [];
  const { page } = await openPage(context, '', log);
  await waitFor(page, 'main menu', s => s.scene === 'Level_1' && s.state === 'Idle' && s.frames > 30, 60, log);
  const cdp = await page.createCDPSession();
  // Hard right into the rail, then hard left across the road, then both buttons at once.
  await touch(cdp, 'touchStart', [[420, 810, 5]]);
  await waitFor(page, 'Playing', s => s.state === 'Playing', 20, log);
  await new Promise(r => setTimeout(r, 2500));
  await touch(cdp, 'touchEnd', []);
  await touch(cdp, 'touchStart', [[110, 800, 6]]);
  await new Promise(r => setTimeout(r, 2000));
  await touch(cdp, 'touchMove', [[140, 820, 6]]);
  await touch(cdp, 'touchStart', [[140, 820, 6], [430, 805, 7]]);
  await new Promise(r => setTimeout(r, 700));
  await touch(cdp, 'touchEnd', []);
  await new Promise(r => setTimeout(r, 1500));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brimstack-web-run-'));
  try {
    const file = await downloadRecording(page, folder);
    const line = await page.evaluate(() => window.brimstack.recordedSummary);
    const played = JSON.parse(line);
    const s = await state(page);
    assert.ok(played.states.includes('Playing'), `the recording covers play: ${JSON.stringify(played.states)}`);
    const replay = replayOnDesktop(file);
    assert.equal(replay.status, 0, `the desktop replays the page's run:\n${replay.stderr}`);
    assert.equal(replay.line, line, 'the desktop replay prints the page\'s summary byte for byte');
    report.touchRecording = { frames: s.recordedFrames, bytes: fs.statSync(file).size,
      kBPerMinute: +(fs.statSync(file).size / 1024 / (s.gameSeconds / 60)).toFixed(1) };
    // The function the page offers gives the same run.
    const bytes = await page.evaluate(() => window.brimstack.recording().length);
    assert.ok(bytes >= fs.statSync(file).size, 'brimstack.recording() gives the run so far');
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  await context.close();
});

test('the autopilot page wins Level_1 as the desktop build does with the same seed, and its recording replays; a reload keeps the coins and drives the ghost; a corrupt store starts afresh', async () => {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'brimstack-web-'));
  let native;
  const nativeStart = Date.now();
  try {
    native = JSON.parse(execFileSync(nativeExe, ['--headless', '--autopilot', '--levels', '1', '--seed', String(seed),
      '--data-dir', dataDir], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split('\n').pop());
  } finally {
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
  const nativeSeconds = (Date.now() - nativeStart) / 1000;
  const context = await browser.createBrowserContext();
  const log = [];
  // With the ghost switch on, the win is kept as the level's best run (the ghost takes no part in play:
  // the summary stays the desktop's).
  const { page } = await openPage(context, `autopilot&levels=1&seed=${seed}&fast&ghost`, log);
  const webStart = Date.now();
  await page.waitForFunction(() => window.brimstack && window.brimstack.summary, { timeout: 240000, polling: 250 })
    .catch(async e => assert.fail(`no summary: ${e.message}; state ${JSON.stringify(await state(page))}\n` +
                                  log.slice(-20).join('\n')));
  const web = await page.evaluate(() => window.brimstack.summary);
  const webSeconds = (Date.now() - webStart) / 1000;
  const played = await state(page);
  assert.equal(web.levels[0].level, 'Level_1');
  assert.equal(web.levels[0].result, 'Won');
  const history = web.states;
  assert.deepEqual([history[0], history[1]], ['Idle', 'Playing']);
  assert.ok(history.indexOf('Stopped') > history.indexOf('Playing'), `won and stopped: ${history}`);
  // Same run as the desktop: every entry of its summary (results, scores, coins, keys, levels, frames).
  const { states, ...webSummary } = web;
  const round = v => JSON.parse(JSON.stringify(v), (k, x) => typeof x === 'number' ? +x.toPrecision(6) : x);
  assert.deepEqual(round(webSummary), round(native), 'the page plays the desktop run');
  report.autopilot = { seed, bitIdentical: JSON.stringify(webSummary) === JSON.stringify(native), states: history,
    frames: web.frames, webSeconds, nativeSeconds,
    pageMsPerFrame: +(webSeconds * 1000 / web.frames).toFixed(3),
    wasmGameMsPerFrame: +played.gameMsPerFrame.toFixed(3),
    nativeRunMsPerFrame: +(nativeSeconds * 1000 / native.frames).toFixed(3) };

  // The run's recording is complete at its end and replays on the desktop to the same line.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brimstack-web-run-'));
  try {
    const file = await downloadRecording(page, folder);
    const line = await page.evaluate(() => window.brimstack.summaryLine);
    assert.equal(await page.evaluate(() => window.brimstack.recordedSummary), line);
    const replay = replayOnDesktop(file);
    assert.equal(replay.status, 0, `the desktop replays the autopilot page's run:\n${replay.stderr}`);
    assert.equal(replay.line, line);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }

  // A reload keeps what the win booked, and the best run with it.
  await page.waitForFunction(() => window.brimstack.storageIdle(), { timeout: 20000 });
  await page.goto(`${server.url}/index.html?nosw&ghost`);
  const reloaded = await waitFor(page, 'reloaded main menu', s => s.scene === web.currentLevelName && s.state === 'Idle',
    60, log);
  assert.equal(reloaded.storedCoins, web.coins, 'the coins booked before the reload');
  assert.equal(reloaded.storagePersistent, true);
  const kept = await page.evaluate(() => Module.FS.readdir('/data'));
  assert.ok(kept.includes('Level_1.ghost'), `the best run of Level_1 is stored next to the store: ${kept}`);

  // Level_1 played again with the ghost switch: the kept run drives beside the car, and takes no part in
  // play (the run gives the desktop's campaign summary, which has no ghost).
  const mode = 0, car = carFor(JSON.parse(fs.readFileSync(path.join(root, 'content/ScriptableObjects/CarList.json'))), 0);
  await page.setViewport(campaignViewport);
  await page.goto(`${server.url}/index.html?nosw&${campaignQuery('Level_1', mode, car)}&ghost`);
  const ghosted = await waitFor(page, 'the ghost drives', s => s.ghost && s.state === 'Playing', 60, log);
  assert.ok(ghosted.ghost);
  await page.waitForFunction(() => window.brimstack.summaryLine, { timeout: 120000, polling: 250 });
  const line = await page.evaluate(() => window.brimstack.summaryLine);
  assert.equal(`Level_1 [${MODES[mode]}] exit 0: ${line}`, desktopCampaignRun('Level_1', mode, car),
    'the campaign run in the page, ghost and all, gives the desktop\'s line');
  await page.setViewport({ width: 540, height: 960, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
  await page.goto(`${server.url}/index.html?nosw`);
  await waitFor(page, 'main menu', s => s.scene === web.currentLevelName && s.state === 'Idle', 60, log);

  // A stored file that is not a settings store: the game starts with a fresh one and says so.
  await page.waitForFunction(() => window.brimstack.storageIdle(), { timeout: 20000 });
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
      const files = tx.objectStore('FILE_DATA');
      const junk = new Uint8Array(8192).map((_, i) => (i * 37 + 11) & 255);
      files.put({ timestamp: new Date(), mode: 33206, contents: junk }, '/data/settings.db');
      files.delete('/data/settings.db-wal');
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    };
  }));
  log.length = 0;
  await page.reload();
  const fresh = await waitFor(page, 'main menu after a corrupt store', s => s.scene === 'Level_1' && s.state === 'Idle',
    60, log);
  assert.equal(fresh.storedCoins, 0, 'a fresh store');
  assert.ok(log.some(l => /settings store .* unusable/.test(l)), 'the console says the store was replaced:\n' +
            log.join('\n'));
  await context.close();
});

test('no WebGL 2 gives a message instead of a blank canvas; refused storage plays with a warning', async () => {
  const context = await browser.createBrowserContext();
  const log = [];
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  });
  await page.goto(`${server.url}/index.html?nosw`);
  const text = await page.$eval('#message', el => (el.hidden ? '' : el.textContent));
  assert.match(text, /needs WebGL 2/);
  await page.close();

  const refused = await context.newPage();
  await refused.setViewport({ width: 540, height: 960, hasTouch: true, isMobile: true });
  refused.on('console', m => log.push(m.text()));
  await refused.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
  });
  await refused.goto(`${server.url}/index.html?nosw`);
  const s = await waitFor(refused, 'main menu without storage', s => s.scene === 'Level_1' && s.state === 'Idle', 60, log);
  assert.equal(s.storagePersistent, false);
  const notice = await refused.$eval('#notice', el => (el.hidden ? '' : el.textContent));
  assert.match(notice, /kept for this visit only/);
  await context.close();
});

test('the service worker keeps the build: with the server gone, a reload still plays', async () => {
  const own = await serve(site);
  const context = await browser.createBrowserContext();
  const log = [];
  const page = await context.newPage();
  await page.setViewport({ width: 540, height: 960, hasTouch: true, isMobile: true });
  page.on('console', m => log.push(m.text()));
  await page.goto(`${own.url}/index.html`);
  await waitFor(page, 'main menu', s => s.scene === 'Level_1' && s.state === 'Idle', 60, log);
  await page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.ready;
    const cache = await caches.open('brimstack-v1');
    return reg.active && (await cache.keys()).length >= 8;
  }, { timeout: 60000, polling: 500 });
  own.closeAllConnections();
  await new Promise(resolve => own.close(resolve));
  await page.reload();
  const offline = await waitFor(page, 'main menu offline', s => s.scene === 'Level_1' && s.state === 'Idle', 60, log);
  assert.equal(offline.contextLost, false);
  await context.close();
});

test('a lost WebGL context pauses the game with a message; when it comes back the page starts again', async () => {
  const context = await browser.createBrowserContext();
  const log = [];
  const { page } = await openPage(context, '', log);
  await waitFor(page, 'main menu', s => s.scene === 'Level_1' && s.state === 'Idle', 60, log);
  await page.evaluate(() => {
    window.lose = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.lose.loseContext();
  });
  const lost = await waitFor(page, 'paused on a lost context', s => s.contextLost && s.paused, 10, log);
  assert.ok(lost);
  assert.match(await page.$eval('#message', el => (el.hidden ? '' : el.textContent)), /graphics were lost/);
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.evaluate(() => window.lose.restoreContext())]);
  const again = await waitFor(page, 'main menu after the reload', s => s.scene === 'Level_1' && s.state === 'Idle' &&
    !s.contextLost, 60, log);
  assert.equal(again.paused, false);
  await context.close();
});
