// The page's upkeep: work done ahead of the moment it is needed, while the browser is idle,
// so that the moments a visitor watches (the click, the launch, the debrief) do not pay for
// it; and the lists the page keeps, kept bounded.

// `work` when the browser has nothing else to do, or within `withinMs` at the latest.
export function whenIdle(work, withinMs = 2000) {
  if (typeof requestIdleCallback === "function") requestIdleCallback(() => work(), { timeout: withinMs });
  else setTimeout(work, 0);
}

// The time of day as the visitor's locale writes it (what toLocaleTimeString gives).
// The first use of the locale's date formats loads them, which cost the debrief's frame
// some 60 ms (four times that on a slow machine): prepareTimeOfDay makes the formatter,
// and uses it once, while the page is idle.
let timeFormat = null;
function timeFormatter() {
  timeFormat ??= new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "numeric", second: "numeric" });
  return timeFormat;
}

export function prepareTimeOfDay() {
  whenIdle(() => timeFormatter().format(new Date()));
}

export function timeOfDay(date) {
  return timeFormatter().format(date);
}

// The lists the page keeps for as long as it is open, each kept to its newest entries so
// that a visit of any length holds no more than a few of them. A list is trimmed only once
// it holds twice its bound, so the trimming costs next to nothing per entry.
export function keepNewest(list, bound) {
  if (list.length > 2 * bound) list.splice(0, list.length - bound);
}
