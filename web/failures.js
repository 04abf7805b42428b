// Launch failures to practise: the choice ("Launch failure": none, or a kind low, in the
// middle or high in the climb, or at random), handed to the host with each new launch;
// when one comes, the standard response is named until the visitor answers it.

const ADVICE = "Lower the nose at once to the glide attitude, then release with the lower " +
  "half of the lever.";

export class FailureChoice {
  // `list`: the host's kinds and bands ({kinds: [{id, name}], bands: [{id, name}]}).
  constructor(select, advice, list) {
    this.select = select;
    this.advice = advice;
    this.list = list || { kinds: [], bands: [] };
    this.seed = 0;
    this.came = false;
    for (const kind of this.list.kinds) {
      const group = document.createElement("optgroup");
      group.label = kind.name;
      for (const band of this.list.bands) {
        const option = document.createElement("option");
        option.value = `${kind.id}:${band.id}`;
        option.textContent = `${kind.name}, ${band.name}`;
        group.appendChild(option);
      }
      select.appendChild(group);
    }
    select.disabled = this.list.kinds.length === 0;
  }

  // The host's arguments for the next launch: kind, band and a seed for a random height.
  plan() {
    this.came = false;
    this.advice.textContent = "";
    this.seed = Math.floor(Math.random() * 0x7fffffff);
    if (this.select.value === "none") return [0, 0, 0];
    const [kind, band] = this.select.value.split(":").map(Number);
    return [kind, band, this.seed];
  }

  // The figures of a frame: the failure when it has just come, with what to say of it.
  follow(f) {
    if (this.came || !(f.failureKind > 0)) return null;
    this.came = true;
    const kind = this.list.kinds.find((k) => k.id === f.failureKind);
    const name = kind ? kind.name : "launch failure";
    this.advice.textContent = `${name} at ${Math.round(f.failureHeight)} m! ${ADVICE}`;
    return { ms: f.time, said: `${name[0].toUpperCase()}${name.slice(1)} at ${Math.round(f.failureHeight)} m` };
  }

  answered() {
    if (this.came) this.advice.textContent = "Released. " + this.advice.textContent.replace(/^Released\. /, "");
  }
}
