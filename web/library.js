// JavaScript library of the browser backend: pulls in the runtime helpers that SDL's audio and thread glue
// call without declaring them (engine/platform/web calls facedrop_web_link_helpers once).
mergeInto(LibraryManager.library, {
  facedrop_web_link_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  facedrop_web_link_helpers: function() {},
});
