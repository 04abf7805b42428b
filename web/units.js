// The one unit the page writes heights in: metres, or feet as the setup shows them
// (metres x 10/3, the module's own rule, handed over by the host), never a mix. Distances
// along the field stay in metres.
export class Heights {
  // `units`: the host's units constants ({metres, feet, feetPerMetre}).
  constructor(units) {
    this.feetPerMetre = units.feetPerMetre;
    this.metres = true;
  }

  // The units token's value chosen on the page.
  choose(metres) {
    this.metres = metres;
  }

  get unit() {
    return this.metres ? "m" : "ft";
  }

  // A height in metres as a number in the page's unit.
  value(m) {
    return this.metres ? m : m * this.feetPerMetre;
  }

  // "450 m", or "1500 ft"; empty for no value.
  text(m) {
    return Number.isFinite(m) ? `${Math.round(this.value(m))} ${this.unit}` : "";
  }

  // What the page says once, where it writes feet.
  note() {
    return this.metres ? "" : "Heights in feet as the setup shows them: metres × 10/3.";
  }
}
