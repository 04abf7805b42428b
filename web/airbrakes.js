// The airbrakes the visitor works, for a landing ahead: the slider beside the side view
// (0 shut to 1 fully open, any amount between), and the B key, which opens them fully
// when they are shut and shuts them when they are open, as a pilot's hand does with the
// lever in a hurry. `onChange` hands each new setting to the host.

function typing(target) {
  return target instanceof HTMLElement &&
    (target.isContentEditable || ["INPUT", "SELECT", "TEXTAREA"].includes(target.tagName) &&
      target.type !== "range");
}

export class Airbrakes {
  constructor(slider, onChange) {
    this.slider = slider;
    this.onChange = onChange;
    slider.addEventListener("input", () => {
      this.say();
      this.onChange(this.value);
    });
    document.addEventListener("keydown", (event) => {
      if ((event.key !== "b" && event.key !== "B") || event.repeat || typing(event.target) ||
          event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      this.set(this.value > 0 ? 0 : 1);
    });
  }

  get value() {
    return Number(this.slider.value);
  }

  set(value) {
    this.slider.value = String(value);
    this.say();
    this.onChange(this.value);
  }

  // The slider's value in words, for a screen reader.
  say() {
    const open = Math.round(this.value * 100);
    this.slider.setAttribute("aria-valuetext", open === 0 ? "shut" : open === 100 ? "fully open" : `${open} % open`);
  }

  // A new launch: shut.
  reset() {
    this.slider.value = "0";
    this.say();
  }

  // The airbrakes as the model has them: the module's start and abort bursts shut them
  // (KEY_SPOILERS_OFF), and the slider shows it.
  follow(open) {
    if (Number.isFinite(open) && Math.abs(open - this.value) > 1e-9) {
      this.slider.value = String(open);
      this.say();
    }
  }
}
