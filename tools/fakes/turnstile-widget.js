// A stand-in for the captcha widget script, for tests of the sign-in form. It defines
// window.turnstile (render, reset, remove) and behaves by the site key:
//   "fake-gut"           gives the token "gut" at once (and again after each reset);
//   "fake-fehler-CODE"   calls the error callback with CODE (after each reset again);
//   "fake-stumm"         never answers (the form's time-out takes over).
// window.__turnstileFake counts renders and resets.
(function install(w) {
  const state = { renders: 0, resets: 0, widgets: new Map() };
  let next = 0;
  function answer(widget) {
    const key = widget.options.sitekey;
    if (key === 'fake-gut') widget.options.callback?.('gut');
    else if (key.startsWith('fake-fehler-')) widget.options['error-callback']?.(key.slice('fake-fehler-'.length));
  }
  w.__turnstileFake = state;
  w.turnstile = {
    render(element, options) {
      const id = `fake-${++next}`;
      const widget = { element, options };
      state.widgets.set(id, widget);
      state.renders++;
      setTimeout(() => answer(widget), 0);
      return id;
    },
    reset(id) {
      state.resets++;
      const widget = state.widgets.get(id);
      if (widget) setTimeout(() => answer(widget), 0);
    },
    remove(id) {
      state.widgets.delete(id);
    },
  };
})(window);
