#include "browser/web_extension/gear_clock_script.h"

#include <cstdio>

namespace Lumoba::Web::Gear {

namespace {

// The page's clock is one line through a base point: page = basePage +
// (real - baseReal) * rate. A new rate moves the base point to "now" on the old
// line, so the clock continues without a step; no value handed out is ever
// smaller than an earlier one. Date follows performance.now at a fixed offset.
// Timers keep their due time in page time and are re-armed at every rate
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
  const realClearTimeout = W.clearTimeout.bind(W);
  const realRaf = W.requestAnimationFrame ? W.requestAnimationFrame.bind(W) : null;
  const apply = Function.prototype.apply;
  const call = (fn, self, args) => apply.call(fn, self, args);

  let rate = 1;
  let baseReal = realNow();
  let basePage = baseReal;
  const dateOffset = realDateNow() - baseReal;
  let lastPage = -Infinity;
  let lastFrame = -Infinity;

  const pageAt = (real) => basePage + (real - baseReal) * rate;
  function pageNow() {
    const v = pageAt(realNow());
    if (v > lastPage) lastPage = v;
    return lastPage;
  }
  const pageDateNow = () => Math.floor(dateOffset + pageNow());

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
  const timers = new Map();
  function arm(t) {
    const wait = Math.max(0, (t.due - pageNow()) / rate);
    t.real = realSetTimeout(fire, Math.ceil(wait), t);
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
    if (typeof fn !== 'function') return realSetTimeout(fn, delay / rate);
    const t = {fn, args, due: pageNow() + (repeat ? Math.max(delay, 1) : delay),
               interval: repeat ? Math.max(delay, 1) : null, real: 0, id: 0};
    arm(t);
    t.id = t.real;
    timers.set(t.id, t);
    return t.id;
  }
  function stop(id) {
    const t = timers.get(id);
    if (t) {
      timers.delete(id);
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
      set(v) { ownRate.set(this, Number(v)); d.set.call(this, Number(v) * rate); },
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
    for (const [proto, set] of rateSetters) if (proto.isPrototypeOf(obj)) { set(obj); return; }
  }
  let geared = false;
  function gearAll() {
    const doc = W.document;
    if (!doc) return;
    geared = true;
    if (doc.getAnimations) for (const a of doc.getAnimations()) gear(a);
    for (const m of doc.querySelectorAll('audio,video')) gear(m);
  }
  for (const type of ['animationstart', 'transitionrun', 'play', 'loadedmetadata'])
    W.addEventListener(type, () => { if (rate !== 1 || geared) gearAll(); }, true);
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
    rate = r;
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
