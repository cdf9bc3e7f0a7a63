// The page around the game (brimstack.js/.wasm): checks for WebGL2, mounts the stored progress from
// IndexedDB before the game starts and stores it again when the game asks, makes the first tap go full
// screen and start the sound, tells the game when the tab is hidden or the graphics are lost, and
// offers `window.brimstack` to the page and its tests:
//   brimstack.state()   the live state (level, state, route progress, stored coins, frame rate...)
//   brimstack.summary   the autopilot run's summary once it is over (also the 'brimstack:summary' event);
//                       brimstack.summaryLine the same as the line the desktop prints
//   brimstack.recording()    a complete recording of this visit's run so far (bytes; null when none),
//                            which `brimstack --replay FILE` plays on the desktop
//   brimstack.downloadRun()  offers that recording as a download (the page's ⤓ button does the same)
'use strict';
(function () {
  const page = window.brimstack = window.brimstack || {};
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const noticeBox = document.getElementById('notice');
  const messageBox = document.getElementById('message');

  // A message that takes the place of the game.
  function message(text) {
    messageBox.textContent = text;
    messageBox.hidden = false;
    status.hidden = true;
    console.error('brimstack: ' + text);
  }
  // A notice over the game that goes away by itself.
  function notice(text, seconds) {
    noticeBox.textContent = text;
    noticeBox.hidden = false;
    console.warn('brimstack: ' + text);
    setTimeout(() => { noticeBox.hidden = true; }, (seconds || 8) * 1000);
  }

  page.loadStarted = performance.now();
  page.storagePersistent = false;
  page.publish = function (name, value) {
    page[name] = value;
    window.dispatchEvent(new CustomEvent('brimstack:' + name, { detail: value }));
  };
  page.state = function () {
    if (!window.Module || !Module.calledRun || !Module._brim_web_state)
      return null;
    return JSON.parse(Module.UTF8ToString(Module._brim_web_state()));
  };

  // The run's recording: the game writes a complete copy of it so far and names the file; a game that
  // stopped cannot, and then the file as last flushed is what there is (it replays up to where it ends).
  const recordingFile = '/tmp/brimstack-run.rec';
  page.recording = function () {
    if (!window.Module || !Module.FS)
      return null;
    let file = '';
    try {
      if (Module.calledRun && Module._brim_web_recording)
        file = Module.UTF8ToString(Module._brim_web_recording());
    } catch (err) {
      console.warn('brimstack: the game could not finish the recording (' + err + '): the file as it stands');
    }
    try {
      return Module.FS.readFile(file || recordingFile);
    } catch (err) {
      return null;
    }
  };
  page.downloadRun = function () {
    const bytes = page.recording();
    if (!bytes) {
      notice('There is no recording of this run to download yet.', 5);
      return false;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = 'brimstack-' + new Date().toISOString().replace(/[:.]/g, '-') + '.rec';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    return true;
  };
  const downloadButton = document.getElementById('download-run');
  if (downloadButton)
    downloadButton.addEventListener('click', event => {
      event.stopPropagation();
      page.downloadRun();
    });

  if (!document.createElement('canvas').getContext('webgl2')) {
    message('Brimstack needs WebGL 2, which this browser does not offer or has switched off. ' +
            'A current Chrome, Firefox or Safari plays it.');
    page.publish('startError', 'no WebGL 2');
    return;
  }

  // Sound starts only after a gesture: remember every audio context made so the first tap can start it.
  const audioContexts = [];
  const BaseAudioContext = window.AudioContext || window.webkitAudioContext;
  if (BaseAudioContext) {
    window.AudioContext = class extends BaseAudioContext {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    };
  }
  let wentFullscreen = false;
  function onGesture() {
    for (const ctx of audioContexts) {
      if (ctx.state === 'suspended' && !document.hidden)
        ctx.resume().catch(() => {});
    }
    if (wentFullscreen)
      return;
    wentFullscreen = true;
    const root = document.documentElement;
    if (root.requestFullscreen && !document.fullscreenElement) {
      root.requestFullscreen({ navigationUI: 'hide' }).then(() => {
        if (screen.orientation && screen.orientation.lock)
          return screen.orientation.lock('portrait');
      }).catch(() => {});
    }
  }
  for (const type of ['touchend', 'pointerup', 'keydown'])
    document.addEventListener(type, onGesture, true);

  // Storage: IndexedDB behind the game's data folder; the game asks for a copy after each write.
  let syncing = false;
  let syncAgain = false;
  page.syncStorage = function () {
    if (!page.storagePersistent)
      return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    try {
      Module.FS.syncfs(false, err => {
        syncing = false;
        if (err)
          console.error('brimstack: progress could not be stored: ' + err);
        if (syncAgain) {
          syncAgain = false;
          page.syncStorage();
        }
      });
    } catch (err) {
      syncing = false;
      console.error('brimstack: progress could not be stored: ' + err);
    }
  };
  // Whether every write the game made has reached IndexedDB (or there is no IndexedDB to reach).
  page.storageIdle = () => !syncing && !syncAgain;
  function storageRefused(err) {
    notice('This browser does not let the page store anything: progress is kept for this visit only.', 10);
    console.warn('brimstack: no stored progress (' + err + ')');
  }
  function mountStorage() {
    const FS = Module.FS;
    FS.mkdir('/data');
    try {
      FS.mount(Module.IDBFS, {}, '/data');
    } catch (err) {
      storageRefused(err);
      return;
    }
    Module.addRunDependency('brimstack-storage');
    let done = false;
    const finish = err => {
      if (done)
        return;
      done = true;
      if (err)
        storageRefused(err);
      else
        page.storagePersistent = true;
      Module.removeRunDependency('brimstack-storage');
    };
    try {
      FS.syncfs(true, finish);
    } catch (err) {
      finish(err);
    }
  }

  document.addEventListener('visibilitychange', () => {
    if (Module._brim_web_visibility)
      Module._brim_web_visibility(document.hidden ? 1 : 0);
    for (const ctx of audioContexts) {
      if (document.hidden && ctx.state === 'running')
        ctx.suspend().catch(() => {});
    }
  });
  canvas.addEventListener('webglcontextlost', event => {
    event.preventDefault();
    if (Module._brim_web_context_lost)
      Module._brim_web_context_lost(1);
    message('The graphics were lost (the browser took them back). The game is paused and reloads when ' +
            'they return; progress is stored.');
  });
  canvas.addEventListener('webglcontextrestored', () => window.location.reload());
  canvas.addEventListener('contextmenu', event => event.preventDefault());

  window.Module = {
    canvas: canvas,
    preRun: [mountStorage],
    print: text => console.log(text),
    printErr: text => console.warn(text),
    setStatus: text => {
      status.textContent = text ? text.replace(/\(\d+\/\d+\)/, '').trim() || 'Loading…' : '';
      status.hidden = !text;
    },
    onRuntimeInitialized: () => { page.runtimeReady = performance.now(); },
    onAbort: what => message('The game stopped: ' + what),
  };
  window.addEventListener('error', event => {
    if (!page.startError)
      page.publish('startError', String(event.message));
  });

  const script = document.createElement('script');
  script.src = 'brimstack.js';
  script.async = true;
  script.onerror = () => message('The game could not be downloaded. Check the connection and reload.');
  document.body.appendChild(script);

  if ('serviceWorker' in navigator && window.isSecureContext && !/[?&]nosw\b/.test(location.search)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(err => console.warn('brimstack: no offline copy: ' + err));
    });
  }
})();
