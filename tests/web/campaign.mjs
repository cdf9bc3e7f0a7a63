// Every catalogue level in every control mode played in the web build (the autopilot page in headless
// chromium), printed as tools/summaries.py prints the desktop's runs, so the two can be compared line
// by line:
//   node tests/web/campaign.mjs [DESKTOP_SUMMARIES]
// With the desktop's file (tools/summaries.py build/ci/app/brimstack > FILE) it also says which runs
// differ and in which field first, and exits 1 when any does. BRIM_WEB_JOBS pages play at once
// (default 2); BRIM_WEB_RUNS, a regular expression, keeps the runs whose "Level_N [mode]" it matches;
// BRIM_WEB_SITE is the built page (default build/web).
import fs from 'node:fs';
import path from 'node:path';
import { MODES, campaignQuery, campaignViewport, carFor, launchChromium } from './chromium.mjs';
import { serve } from './server.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const site = path.resolve(process.env.BRIM_WEB_SITE || path.join(root, 'build/web'));
const jobs = Math.max(1, Number(process.env.BRIM_WEB_JOBS || 2));
const readJson = file => JSON.parse(fs.readFileSync(path.join(root, 'content/ScriptableObjects', file), 'utf8'));
const levels = readJson('LevelList.json').levels.map(l => l.levelName);
const cars = readJson('CarList.json');

const server = await serve(site);
const browser = await launchChromium();

async function play(level, index, mode) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(campaignViewport);
    await page.goto(`${server.url}/index.html?nosw&${campaignQuery(level, mode, carFor(cars, index))}`);
    await page.waitForFunction(() => window.brimstack && (window.brimstack.summaryLine || window.brimstack.startError),
      { timeout: 900000, polling: 500 });
    const line = await page.evaluate(() => window.brimstack.summaryLine);
    return line ? `exit 0: ${line}` : `exit 1: ${await page.evaluate(() => window.brimstack.startError)}`;
  } catch (e) {
    return `exit 1: (${e.message})`;
  } finally {
    await context.close();
  }
}

const only = new RegExp(process.env.BRIM_WEB_RUNS || '');
const runs = levels.flatMap((level, index) => MODES.map((name, mode) => ({ level, index, mode, name })))
  .filter(r => only.test(`${r.level} [${r.name}]`));
const results = new Array(runs.length);
let next = 0;
const started = Date.now();
await Promise.all(Array.from({ length: jobs }, async () => {
  while (next < runs.length) {
    const i = next++;
    const r = runs[i];
    results[i] = `${r.level} [${r.name}] ${await play(r.level, r.index, r.mode)}`;
    console.error(`${i + 1}/${runs.length} ${r.level} [${r.name}] (${((Date.now() - started) / 1000).toFixed(0)} s)`);
  }
}));
await browser.close();
server.close();
for (const line of results)
  console.log(line);

const desktopFile = process.argv[2];
if (desktopFile) {
  const desktop = fs.readFileSync(desktopFile, 'utf8').trim().split('\n');
  let differ = 0;
  const desktopOf = new Map(desktop.map(l => [l.slice(0, l.indexOf('] ') + 1), l]));
  results.forEach((line, i) => {
    const want = desktopOf.get(`${runs[i].level} [${runs[i].name}]`) || '';
    if (line === want)
      return;
    ++differ;
    const field = (text) => { try { return JSON.parse(text.slice(text.indexOf('{'))); } catch { return {}; } };
    const a = field(want), b = field(line);
    const key = Object.keys({ ...a, ...b }).find(k => JSON.stringify(a[k]) !== JSON.stringify(b[k]));
    console.error(`differs: ${runs[i].level} [${runs[i].name}]: "${key}" desktop ${JSON.stringify(a[key])}, ` +
                  `web ${JSON.stringify(b[key])}`);
  });
  console.error(`${runs.length - differ} of ${runs.length} runs give the desktop's summary line byte for byte`);
  process.exitCode = differ ? 1 : 0;
}
