#include "browser/web_extension/gear_clock_script.h"

#include <cstdio>

namespace Lumoba::Web::Gear {

namespace {

// The script is installed at document start, at every rate. Until the first
// rate other than 1 ("ungeared") every clock is the engine's own and every timer
// is the engine's own timer, only remembered: the page runs exactly as without
// the gear. At the first rate the remembered timers are taken over with the time
// they had left, so a timer the page made before the player chose a gear
// follows it like every later one.
// Geared, the page's clock is one line through a base point: page = basePage +
// (real - baseReal) * rate. A new rate moves the base point to "now" on the old
// line, so the clock continues without a step; no value handed out is ever
// smaller than an earlier one. Date follows performance.now at a fixed offset.
// Geared timers keep their due time in page time and are re-armed at every rate
// change; an interval runs the ticks that fell due together (those of the last
// 100 ms), so its count keeps up when the engine's smallest delay (4 ms for
// nested timers) is longer than a tick.
// CSS and script animations and media elements run at the page's own
// playbackRate times the gear's; the page reads back its own.
constexpr char kScript[] = R"JS(
(function (firstRate) {
  'use strict';
  const W = window;
  if (Object.prototype.hasOwnProperty.call(W, '__lumobaGear')) {
    W.__lumobaGear(firstRate);
    return;
  }
  const perf = W.performance;
  const realNow = Performance.prototype.now.bind(perf);
  const RealDate = W.Date;
  const realDateNow = RealDate.now;
  const realSetTimeout = W.setTimeout.bind(W);
  const realSetInterval = W.setInterval.bind(W);
  const realClearTimeout = W.clearTimeout.bind(W);
  const realEval = W.eval;
  const realRaf = W.requestAnimationFrame ? W.requestAnimationFrame.bind(W) : null;
  const apply = Function.prototype.apply;
  const call = (fn, self, args) => apply.call(fn, self, args);

  let geared = false;
  let rate = 1;
  let baseReal = 0;
  let basePage = 0;
  let dateOffset = 0;
  let lastPage = -Infinity;
  let lastFrame = -Infinity;

  const pageAt = (real) => geared ? basePage + (real - baseReal) * rate : real;
  function pageNow() {
    const v = pageAt(realNow());
    if (v > lastPage) lastPage = v;
    return lastPage;
  }
  const pageDateNow = () => geared ? Math.floor(dateOffset + pageNow()) : realDateNow();

  const hide = (obj, name, value) =>
    Object.defineProperty(obj, name, {value, writable: true, configurable: true, enumerable: false});

  hide(perf, 'now', function now() { return pageNow(); });

  const GearDate = new Proxy(RealDate, {
    construct(target, args, newTarget) {
      return Reflect.construct(target, args.length ? args : [pageDateNow()],
                               newTarget === GearDate ? target : newTarget);
    },
    apply() { return new RealDate(pageDateNow()).toString(); },
    get(target, prop) { return prop === 'now' ? dateNowFn : Reflect.get(target, prop, target); },
  });
  const dateNowFn = function now() { return pageDateNow(); };
  hide(W, 'Date', GearDate);
  try { hide(RealDate.prototype, 'constructor', GearDate); } catch (e) {}

  if (realRaf) {
    hide(W, 'requestAnimationFrame', function requestAnimationFrame(callback) {
      if (typeof callback !== 'function') return realRaf(callback);
      return realRaf(function (real) {
        let v = pageAt(real);
        if (v < lastFrame) v = lastFrame;
        lastFrame = v;
        return callback.call(this, v);
      });
    });
  }

  // Timers, by the id handed to the page (the id of their first real timer).
  // Due times are page times; ungeared, page time is real time.
  const timers = new Map();
  function arm(t) {
    const wait = Math.max(0, (t.due - pageNow()) / rate);
    t.real = realSetTimeout(fire, Math.ceil(wait), t);
  }
  function armEngine(t) {
    if (t.interval === null) {
      t.real = realSetTimeout(function () {
        timers.delete(t.id);
        return call(t.fn, W, t.args);
      }, t.delay);
    } else {
      t.real = realSetInterval(function () {
        t.due = realNow() + t.interval;
        return call(t.fn, W, t.args);
      }, t.delay);
    }
  }
  function run(t) {
    try {
      call(t.fn, W, t.args);
    } catch (e) {
      realSetTimeout(() => { throw e; }, 0);
    }
  }
  function fire(t) {
    if (timers.get(t.id) !== t) return;
    const now = pageNow();
    if ((t.due - now) / rate >= 1) { arm(t); return; }
    if (t.interval === null) {
      timers.delete(t.id);
      run(t);
      return;
    }
    // Ticks that fell due in the last 100 ms of real time are all run; older
    // ones (a page stalled for long) are dropped, as the engine drops them.
    if (t.due < now - 100 * rate) t.due = now - ((now - t.due) % t.interval);
    let ticks = 0;
    while (t.due <= now + rate && ticks < 1000) { t.due += t.interval; ++ticks; }
    if (ticks === 0) { ticks = 1; t.due += t.interval; }
    arm(t);
    for (let i = 0; i < ticks && timers.get(t.id) === t; ++i) run(t);
  }
  function start(fn, delay, args, repeat) {
    delay = Number(delay);
    if (!(delay > 0)) delay = 0;
    if (typeof fn !== 'function') {
      // Code text runs as global code, as the engine runs it.
      const code = String(fn);
      fn = function () { return realEval(code); };
      args = [];
    }
    const interval = repeat ? Math.max(delay, 1) : null;
    const t = {fn, args, delay, interval, due: pageNow() + (repeat ? interval : delay), real: 0, id: 0};
    if (geared) arm(t); else armEngine(t);
    t.id = t.real;
    timers.set(t.id, t);
    return t.id;
  }
  function stop(id) {
    const t = timers.get(typeof id === 'number' ? id : Number(id));
    if (t) {
      timers.delete(t.id);
      realClearTimeout(t.real);
    } else {
      realClearTimeout(id);
    }
  }
  hide(W, 'setTimeout', function setTimeout(fn, delay, ...args) { return start(fn, delay, args, false); });
  hide(W, 'setInterval', function setInterval(fn, delay, ...args) { return start(fn, delay, args, true); });
  hide(W, 'clearTimeout', function clearTimeout(id) { stop(id); });
  hide(W, 'clearInterval', function clearInterval(id) { stop(id); });

  // Animations and media elements run at their own rate (what the page set and
  // reads back) times the gear's.
  const ownRate = new WeakMap();
  const rateSetters = new Map();
  function gearRateOf(proto) {
    const d = proto && Object.getOwnPropertyDescriptor(proto, 'playbackRate');
    if (!d || !d.get || !d.set) return;
    const own = (obj) => ownRate.has(obj) ? ownRate.get(obj) : d.get.call(obj);
    Object.defineProperty(proto, 'playbackRate', {
      configurable: true, enumerable: d.enumerable,
      get() { return own(this); },
      set(v) { d.set.call(this, Number(v) * rate); ownRate.set(this, Number(v)); },
    });
    rateSetters.set(proto, (obj) => {
      const o = own(obj);
      ownRate.set(obj, o);
      try { d.set.call(obj, o * rate); } catch (e) {}
    });
  }
  if (W.Animation) gearRateOf(Animation.prototype);
  if (W.HTMLMediaElement) gearRateOf(HTMLMediaElement.prototype);
  function gear(obj) {
    if (!geared) return;
    for (const [proto, set] of rateSetters) if (proto.isPrototypeOf(obj)) { set(obj); return; }
  }
  let animationsGeared = false;
  function gearAll() {
    const doc = W.document;
    if (!doc) return;
    animationsGeared = true;
    if (doc.getAnimations) for (const a of doc.getAnimations()) gear(a);
    for (const m of doc.querySelectorAll('audio,video')) gear(m);
  }
  for (const type of ['animationstart', 'transitionrun', 'play', 'loadedmetadata'])
    W.addEventListener(type, () => { if (animationsGeared) gearAll(); }, true);
  if (W.Element && Element.prototype.animate) {
    const realAnimate = Element.prototype.animate;
    hide(Element.prototype, 'animate', function animate(...args) {
      const a = call(realAnimate, this, args);
      gear(a);
      return a;
    });
  }
  if (W.HTMLMediaElement) {
    const realPlay = HTMLMediaElement.prototype.play;
    hide(HTMLMediaElement.prototype, 'play', function play(...args) {
      gear(this);
      return call(realPlay, this, args);
    });
  }

  function setRate(r) {
    r = Number(r);
    if (!(r > 0) || !isFinite(r) || r === rate) return;
    const page = pageNow();
    baseReal = realNow();
    basePage = page;
    if (!geared) {
      dateOffset = realDateNow() - page;
      geared = true;
    }
    rate = r;
    // Each timer goes on from the page time it had left.
    for (const t of timers.values()) {
      realClearTimeout(t.real);
      arm(t);
    }
    gearAll();
  }
  Object.defineProperty(W, '__lumobaGear', {value: setRate, writable: false, configurable: false, enumerable: false});
  setRate(firstRate);
})
)JS";

}  // namespace

std::string ClockScript(double rate) {
    char argument[48];
    std::snprintf(argument, sizeof argument, "(%.17g);", rate);
    return std::string(kScript) + argument;
}

}  // namespace Lumoba::Web::Gear
