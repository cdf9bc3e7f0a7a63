// Starting Debian's chromium for the browser tests: headless, WebGL2 in software (SwiftShader), no
// throttling of background pages (several pages play at once).
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export function findChromium() {
  if (process.env.CHROMIUM)
    return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file))
        return file;
    }
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium or set CHROMIUM)');
}

export function launchChromium(extra = {}) {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');  // chromium refuses to run as root inside its sandbox
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args, protocolTimeout: 240000, ...extra });
}

// The query of a page that plays one catalogue level as the desktop's campaign runs do (tools/summaries.py:
// the built-in driver, seed 1, a store holding only the control mode and the car, 200 s at most).
export function campaignQuery(level, mode, car) {
  return `autopilot&scene=${encodeURIComponent(level)}&seed=1&mode=${mode}&car=${encodeURIComponent(car)}` +
    '&seconds=200&fast';
}

// The headless run's screen (1080x1920): a portrait phone at a pixel ratio of 2.
export const campaignViewport = { width: 540, height: 960, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };

// The car a player has by the level of this index: the last one introduced at or before it.
export function carFor(cars, index) {
  let best = -1, car = '';
  for (const c of cars.carDates) {
    if (c.introductionLevelIndex > best && c.introductionLevelIndex <= index) {
      best = c.introductionLevelIndex;
      car = c.carName;
    }
  }
  return car;
}

export const MODES = ['Steering wheel', 'Tap and hold', 'Swap'];  // the stored controllerType 0, 1, 2
