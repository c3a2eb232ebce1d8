// Connects window.external to the host object before any page script runs;
// names it does not know fail as an unknown name does.
(function () {
  'use strict';
  var target = null, waiting = [];
  function forward(name, args) {
    if (target)
      target[name].apply(target, args);
    else
      waiting.push([name, args]);
  }
  function text(v) { return v === undefined || v === null ? '' : String(v); }
  var known = {
    test: function () { forward('test', []); },
    test2: function (a, b) { forward('test2', [text(a), text(b)]); }
  };
  var external = new Proxy(known, {
    get: function (t, name) {
      if (typeof name === 'symbol' || name in t)
        return t[name];
      throw new TypeError("Object doesn't support property or method '" + String(name) + "'");
    },
    set: function () { return false; }
  });
  Object.defineProperty(window, 'external', {value: external, writable: false, configurable: false});
  function connect() {
    if (!window.qt || !qt.webChannelTransport) {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      target = channel.objects.external;
      waiting.forEach(function (call) { target[call[0]].apply(target, call[1]); });
      waiting = [];
    });
  }
  connect();
})();
