// Page glue that runs inside the game's module before main(): the player's data folder on IndexedDB,
// the command line from the page's address, the loading bar, readable errors, and sound unlocked by the
// first touch. The page (index.html) provides the elements it fills.
var Module = typeof Module !== 'undefined' ? Module : {};

(function() {
  var DATA_DIR = '/data';
  var SCRIPT_FILE = '/tmp/facedrop.script';
  var page = window.facedropPage || {status: function() {}, progress: function() {}, error: function() {},
                                      notice: function() {}};

  // --- command line: a few options may come from the address (?start=Gameplay:s_7:Hard&seed=3) ---
  var params = new URLSearchParams(window.location.search);
  var args = [];
  var valueOptions = {start: /^[A-Za-z]+(:[a-z]_[0-9]+(:[A-Za-z]+)?)?$/, seed: /^[0-9]{1,19}$/};
  Object.keys(valueOptions).forEach(function(name) {
    var v = params.get(name);
    if (v !== null && valueOptions[name].test(v)) args.push('--' + name, v);
  });
  ['dev', 'release'].forEach(function(name) { if (params.has(name)) args.push('--' + name); });
  // A sandbox profile of the ones shipped with the assets, by name (sandbox_soak).
  var sandbox = params.get('sandbox');
  if (sandbox && /^[A-Za-z0-9_-]{1,64}$/.test(sandbox)) args.push('--sandbox', '/assets/config/' + sandbox + '.json');
  var scriptUrl = null;
  if (params.get('script')) {
    try {
      var u = new URL(params.get('script'), window.location.href);
      // Scripts drive the game as a player would; still, only the page's own server may supply them.
      if (u.origin === window.location.origin) scriptUrl = u.href;
    } catch (e) {}
    if (scriptUrl) args.push('--script', SCRIPT_FILE);
    else page.error('The script address must be on this site: ' + params.get('script'));
  }
  Module.arguments = args;

  // --- loading bar: the packaged assets report "(loaded/total)" while they download ---
  Module.setStatus = function(text) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) page.progress(parseFloat(m[1]) / parseFloat(m[2]));
    else if (text) page.status(text);
  };
  Module.monitorRunDependencies = function(left) { if (left === 0) page.status('Starting...'); };
  Module.onAbort = function(what) { page.error('The game stopped: ' + what); };
  Module.printErr = function(text) { console.warn(text); };

  // --- the data folder: IndexedDB when the browser gives it, memory otherwise ---
  Module.facedropStorage = 'pending';
  var syncing = false, again = false, syncFailed = false;
  Module.facedropSync = function() {
    if (Module.facedropStorage !== 'idb') return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function(err) {
      syncing = false;
      if (err && !syncFailed) {
        syncFailed = true;
        console.error('facedrop: cannot save to the browser storage: ' + err);
        page.notice('Your progress could not be saved in this browser\'s storage; it may be full.');
      }
      if (again) { again = false; Module.facedropSync(); }
    });
  };
  // True when every change has reached IndexedDB (tests wait for it before a reload).
  Module.facedropSyncIdle = function() { return !syncing && !again; };
  // Whatever was written outside a committed change (the error log) goes too when the page is left.
  window.addEventListener('pagehide', function() { Module.facedropSync(); });
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'hidden') Module.facedropSync();
  });

  // The saved data's database opens while the game still downloads and compiles; its files are read into
  // the game's file system once the game's memory exists (preRun).
  var preInit = Module.preInit ? [].concat(Module.preInit) : [];
  Module.preInit = preInit;
  preInit.push(function() {
    try {
      if (window.indexedDB) IDBFS.getDB(DATA_DIR, function() {});
    } catch (e) {}
  });
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    FS.mkdir(DATA_DIR);
    var memoryOnly = function(why) {
      Module.facedropStorage = 'memory';
      console.warn('facedrop: no persistent storage (' + why + ')');
      page.notice('This window cannot keep your progress (private browsing?): you can play, but what you ' +
                  'win is forgotten when the page is closed.');
    };
    // (IDBFS aborts the whole page when the browser has no IndexedDB, so that is asked first.)
    var idb = null;
    try { idb = window.indexedDB || window.webkitIndexedDB || window.mozIndexedDB || window.msIndexedDB; } catch (e) {}
    if (!idb) memoryOnly('no IndexedDB in this window');
    else {
      try {
        FS.mount(IDBFS, {}, DATA_DIR);
      } catch (e) {
        memoryOnly(e);
      }
    }
    // The player's folder, as on the desktop (a mount's root starts open to all, which the game reports).
    FS.chmod(DATA_DIR, 448 /* 0700 */);
    if (Module.facedropStorage === 'pending') {
      addRunDependency('facedrop-data');
      FS.syncfs(true, function(err) {
        if (err) memoryOnly(err);
        else Module.facedropStorage = 'idb';
        removeRunDependency('facedrop-data');
      });
    }
    if (scriptUrl) {
      addRunDependency('facedrop-script');
      fetch(scriptUrl).then(function(r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      }).then(function(text) {
        FS.mkdirTree('/tmp');
        FS.writeFile(SCRIPT_FILE, text);
        removeRunDependency('facedrop-script');
      }).catch(function(e) {
        page.error('Cannot load the script ' + scriptUrl + ': ' + e.message);
      });
    }
  });

  // --- what the game's browser backend calls (engine/platform/web) ---
  Module.facedropWeb = {
    persistent: function() { return Module.facedropStorage === 'idb' ? 1 : 0; },
    // Starts the listeners; answers whether the device is online now.
    install: function() {
      window.addEventListener('online', function() { Module._facedrop_web_network(1); });
      window.addEventListener('offline', function() { Module._facedrop_web_network(0); });
      // The back gesture pops an entry of our own, which is put back each time, so the page stays.
      if (window.history && history.pushState) {
        history.pushState({facedrop: 1}, '');
        window.addEventListener('popstate', function() {
          history.pushState({facedrop: 1}, '');
          Module._facedrop_web_back();
        });
      }
      return navigator.onLine ? 1 : 0;
    },
    // (A window opened with 'noopener' comes back as null, which would read as a failure.)
    open: function(url) {
      var w = window.open(url, '_blank');
      if (!w) return 0;
      w.opener = null;
      return 1;
    },
    report: function(key, value) { document.documentElement.dataset[key] = value; },
    // The page's GPU probe (index.html); a page without one draws at once.
    gpuReady: function() { return !window.facedropGpu || window.facedropGpu.ready ? 1 : 0; },
  };

  // --- sound: browsers start audio only from a touch, a click or a key ---
  var unlockAudio = function() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  };
  ['touchend', 'pointerup', 'mouseup', 'keydown'].forEach(function(t) {
    window.addEventListener(t, unlockAudio, true);
  });
})();
