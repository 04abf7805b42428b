// The launch's settings (headwind, field elevation, cable), made from the ranges the
// host hands over: each shows its range, and a value outside it is refused with a
// message, here and again by the host, instead of a launch that cannot fly.

export class Settings {
  constructor(list, onChange) {
    this.list = list;
    // The values the launch last took: what a restart takes while one typed is refused.
    this.taken = list.map((setting) => setting.value);
    this.inputs = new Map();
    this.message = document.getElementById("settings-message");
    const holder = document.getElementById("settings");
    for (const setting of list) {
      const label = document.createElement("label");
      const input = document.createElement("input");
      Object.assign(input, { type: "number", id: setting.id, min: setting.min, max: setting.max,
                             step: setting.step, defaultValue: String(setting.value) });
      input.setAttribute("aria-describedby", "settings-message");
      const range = document.createElement("span");
      range.className = "range";
      range.textContent = `${setting.unit} (${setting.min} to ${setting.max})`;
      label.append(`${setting.label} `, input, " ", range);
      holder.appendChild(label);
      this.inputs.set(setting.id, input);
      input.addEventListener("change", () => { if (this.valid()) onChange(); });
    }
  }

  values() {
    return this.list.map((setting) => Number(this.inputs.get(setting.id).value));
  }

  // The values to start a launch with: those typed when each is in its range, else the
  // last ones the launch took (a value typed while a restart was under way).
  startValues() {
    return this.list.every((setting) => this.inRange(setting)) ? this.values() : this.taken;
  }

  inRange(setting) {
    const input = this.inputs.get(setting.id);
    const value = Number(input.value);
    return input.value.trim() !== "" && Number.isFinite(value) && value >= setting.min && value <= setting.max;
  }

  // Whether every value is in its range; the first that is not is named.
  valid() {
    for (const setting of this.list) {
      const input = this.inputs.get(setting.id);
      if (!this.inRange(setting)) {
        this.refuse(`${setting.label} ${input.value || "(empty)"} ${setting.unit} is refused: the launch takes ` +
                    `${setting.min} to ${setting.max} ${setting.unit}. The launch goes on with the last values.`);
        input.setAttribute("aria-invalid", "true");
        return false;
      }
      input.removeAttribute("aria-invalid");
    }
    return true;
  }

  refuse(text) {
    this.message.textContent = text;
    this.message.hidden = false;
  }

  // The launch took `values`; a refusal of a value typed meanwhile stays shown.
  accepted(values) {
    this.taken = values;
    if (this.list.every((setting) => this.inRange(setting))) {
      this.message.hidden = true;
      this.message.textContent = "";
    }
  }

  reset() {
    for (const setting of this.list) this.inputs.get(setting.id).value = String(setting.value);
  }
}
