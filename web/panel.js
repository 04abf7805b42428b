// Drawing for the page: the panel (the host's picture, scaled to the screen, and its
// texts over it in the elements' font, colour and draw-text flags), and the live chart
// of the launch.

const DT_CENTER = 0x1;
const DT_RIGHT = 0x2;
const DT_VCENTER = 0x4;
const DT_BOTTOM = 0x8;
export const SEGMENT_FONT = "DSEG7";

function colourOf(colorref) {
  return `rgb(${colorref & 0xff},${(colorref >> 8) & 0xff},${(colorref >> 16) & 0xff})`;
}

// The size at which `length` figures fit the box's width and a figure fills about three
// quarters of its height, as the bench's pictures choose it, so a text keeps its size as
// its figures change.
const textSizes = new Map();
function textSize(context, item) {
  const key = `${item.width}x${item.height}x${item.length}`;
  if (!textSizes.has(key)) {
    context.font = `100px ${SEGMENT_FONT}`;
    const eight = context.measureText("8");
    const height = eight.actualBoundingBoxAscent + eight.actualBoundingBoxDescent || 100;
    const byHeight = (item.height * 0.75 * 100) / height;
    const byWidth = (item.width * 100) / (Math.max(item.length, 1) * eight.width);
    textSizes.set(key, Math.max(1, Math.floor(Math.min(byHeight, byWidth))));
  }
  return textSizes.get(key);
}

// Each glyph of the segment font drawn once for its size, colour and the screen's scale,
// into a canvas of its own, and copied from there: fillText shapes and rasterises its
// text anew each time, which cost a slowed machine more than the rest of a frame.
// At most GLYPHS_KEPT of them, the oldest let go first (each new screen scale, as a window
// is resized or zoomed, brings a set of its own).
const GLYPHS_KEPT = 1000;
const glyphs = new Map();
const glyphKey = (character, size, colour, scale) => `${size} ${scale} ${colour} ${character}`;
function glyphOf(character, size, colour, scale) {
  const key = glyphKey(character, size, colour, scale);
  let glyph = glyphs.get(key);
  if (!glyph) {
    if (glyphs.size >= GLYPHS_KEPT) glyphs.delete(glyphs.keys().next().value);
    const canvas = document.createElement("canvas");
    const context = canvas.getContext("2d");
    const font = `${size * scale}px ${SEGMENT_FONT}`;
    context.font = font;
    const m = context.measureText(character);
    const left = Math.ceil(m.actualBoundingBoxLeft) + 1;
    const up = Math.ceil(m.actualBoundingBoxAscent) + 1;
    canvas.width = Math.max(1, left + Math.ceil(m.actualBoundingBoxRight) + 1);
    canvas.height = Math.max(1, up + Math.ceil(m.actualBoundingBoxDescent) + 1);
    context.font = font;  // (a new size clears the context's settings)
    context.fillStyle = colour;
    context.fillText(character, left, up);
    const blank = m.actualBoundingBoxLeft + m.actualBoundingBoxRight <= 0;
    glyph = { canvas, blank, advance: m.width / scale, left: left / scale, up: up / scale,
              width: canvas.width / scale, height: canvas.height / scale };
    glyphs.set(key, glyph);
  }
  return glyph;
}

// The canvas's drawing set going while the page waits for its code: the first
// putImageData, scaled drawImage and text in the segment font each cost the panel's first
// drawing several milliseconds, on the moment the page becomes ready.
export function warmCanvas() {
  const picture = document.createElement("canvas");
  picture.width = picture.height = 8;
  picture.getContext("2d").putImageData(new ImageData(8, 8), 0, 0);
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 16;
  const context = canvas.getContext("2d");
  context.setTransform(1.5, 0, 0, 1.5, 0, 0);
  context.drawImage(picture, 0, 0);
  context.font = `12px ${SEGMENT_FONT}`;
  context.measureText("8");
  context.fillText("8", 0, 12);
}

// What the module's texts are made of: its numbers' figures, sign, point and padding,
// and the marks of a number too wide for its box.
const TEXT_CHARACTERS = "0123456789-. #";

// Each glyph a text may come to show (its own and TEXT_CHARACTERS), in its size and
// colour at the screen's scale, drawn now rather than when it first shows.
export function prepareGlyphs(context, texts, scale) {
  for (const item of texts) {
    if (item.width <= 0 || item.height <= 0) continue;
    const size = textSize(context, item);
    baselineOf(context, size);
    const colour = colourOf(item.colour);
    for (const character of new Set(TEXT_CHARACTERS + (item.text || ""))) glyphOf(character, size, colour, scale);
  }
}

// Where the alphabetic baseline lies below the top, the middle and the bottom of a text
// of this size, as the canvas's textBaseline places them.
const baselines = new Map();
function baselineOf(context, size) {
  if (!baselines.has(size)) {
    context.font = `${size}px ${SEGMENT_FONT}`;
    const offset = {};
    for (const mode of ["alphabetic", "top", "middle", "bottom"]) {
      context.textBaseline = mode;
      offset[mode] = context.measureText("8").actualBoundingBoxAscent;
    }
    context.textBaseline = "alphabetic";
    baselines.set(size, {
      top: offset.alphabetic - offset.top,
      middle: offset.alphabetic - offset.middle,
      bottom: offset.alphabetic - offset.bottom,
    });
  }
  return baselines.get(size);
}

// Each text in its box (clipped to it where it would spill over), in the font size its
// box takes, placed as the draw-text flags say.
export function drawTexts(context, texts) {
  const scale = context.getTransform().a;
  const snap = (v) => Math.round(v * scale) / scale;
  for (const item of texts) {
    if (!item.text || item.width <= 0 || item.height <= 0) {
      continue;
    }
    const size = textSize(context, item);
    const colour = colourOf(item.colour);
    // A text whose glyphs are not drawn yet (the panel's first drawing, before the page
    // is idle) is written directly: making a canvas for each of its glyphs held the first
    // frame, on the moment the page becomes ready, twice as long.
    if (!Array.from(item.text).every((character) => glyphs.has(glyphKey(character, size, colour, scale)))) {
      writeText(context, item, size, colour);
      continue;
    }
    const run = Array.from(item.text, (character) => glyphOf(character, size, colour, scale));
    const [start, y] = placeText(context, item, size, run.reduce((sum, glyph) => sum + glyph.advance, 0));
    let x = start;
    const places = [];
    let spills = false;
    for (const glyph of run) {
      const left = snap(x - glyph.left);
      const top = snap(y - glyph.up);
      if (!glyph.blank) {
        places.push(glyph, left, top);
        spills ||= left < item.x || top < item.y || left + glyph.width > item.x + item.width ||
          top + glyph.height > item.y + item.height;
      }
      x += glyph.advance;
    }
    if (spills) {
      context.save();
      context.beginPath();
      context.rect(item.x, item.y, item.width, item.height);
      context.clip();
    }
    for (let i = 0; i < places.length; i += 3) {
      const glyph = places[i];
      context.drawImage(glyph.canvas, places[i + 1], places[i + 2], glyph.width, glyph.height);
    }
    if (spills) context.restore();
  }
}

// Where a text `width` wide starts in its box, and its baseline, as the draw-text flags
// place it.
function placeText(context, item, size, width) {
  let x = item.x;
  if (item.flags & DT_CENTER) x = item.x + (item.width - width) / 2;
  else if (item.flags & DT_RIGHT) x = item.x + item.width - width;
  const baseline = baselineOf(context, size);
  let y = item.y + baseline.top;
  if (item.flags & DT_VCENTER) y = item.y + item.height / 2 + baseline.middle;
  else if (item.flags & DT_BOTTOM) y = item.y + item.height + baseline.bottom;
  return [x, y];
}

// A text written with fillText, placed as drawTexts places its glyphs, clipped to its box.
function writeText(context, item, size, colour) {
  context.save();
  context.beginPath();
  context.rect(item.x, item.y, item.width, item.height);
  context.clip();
  context.font = `${size}px ${SEGMENT_FONT}`;
  context.fillStyle = colour;
  const [x, y] = placeText(context, item, size, context.measureText(item.text).width);
  context.fillText(item.text, x, y);
  context.restore();
}

// The launch over time: height and speed as lines, the lamp as a band of its colour
// (the host's lamp palette, the timeline's), two minutes across. Each drawing adds only
// what came since the last, so that a drawing costs little whatever the launch's length;
// the whole chart is drawn again only when its scales move: when the time passes its
// right edge (it moves on by a minute) or the height its top.
export class LaunchChart {
  // `heights` writes the height scale in the page's unit.
  constructor(canvas, spanMs, lampColours, heights) {
    this.canvas = canvas;
    this.heights = heights;
    this.lampColours = lampColours;
    this.context = canvas.getContext("2d");
    this.spanMs = spanMs;
    this.clear();
  }

  clear() {
    this.rows = [];
    this.start = null;   // the time at the left edge
    this.top = 600;      // the height at the top, m
    this.shown = 0;      // rows drawn; 0: the whole chart is to be drawn
  }

  add(row) {
    if (this.start === null || row.time < this.start) this.start = row.time;
    if (row.time > this.start + this.spanMs) this.moveOn(row.time);
    const height = Number.isFinite(row.height) ? row.height : 0;
    if (height > this.top) {
      this.top = Math.ceil((height * 1.25) / 100) * 100;
      this.shown = 0;
    }
    this.rows.push(row);
  }

  // The left edge a minute on from where the time passed the right one.
  moveOn(time) {
    this.start = time - this.spanMs / 2;
    let drop = 0;
    while (drop < this.rows.length && this.rows[drop].time < this.start) drop++;
    this.rows.splice(0, drop);
    this.shown = 0;
  }

  // What came since the last drawing, or the whole chart: whether anything was drawn
  // (each drawing costs the browser a canvas upload and a commit).
  draw() {
    if (this.shown === 0) return this.drawAll();
    if (this.shown >= this.rows.length) return false;
    this.drawRows(this.shown - 1);
    return true;
  }

  layout() {
    const { width, height } = this.canvas;
    const band = 14;
    const plot = height - band - 18;
    return { width, height, band, plot, maxSpeed: 160 };
  }

  drawAll() {
    const { context } = this;
    const { width, height, plot, maxSpeed } = this.layout();
    context.fillStyle = "#14161a";
    context.fillRect(0, 0, width, height);
    context.strokeStyle = "#333";
    context.lineWidth = 1;
    context.fillStyle = "#888";
    // At least 11 CSS pixels however far the page shrinks the chart, and the top labels
    // kept inside it.
    const shrunk = this.canvas.clientWidth > 0 ? width / this.canvas.clientWidth : 1;
    const font = Math.round(11 * Math.max(1, shrunk));
    context.font = `${font}px sans-serif`;
    context.textAlign = "left";
    // Lines every 100 m, or every 300 ft, each labelled in its unit.
    const perMetre = this.heights.value(1);
    const step = this.heights.metres ? 100 : 300;
    for (let mark = 0; mark / perMetre <= this.top; mark += step) {
      const y = plot - (mark / perMetre / this.top) * plot + 8;
      context.beginPath(); context.moveTo(0, y); context.lineTo(width, y); context.stroke();
      context.fillText(`${mark} ${this.heights.unit}`, 2, Math.max(y - 2, font));
    }
    context.textAlign = "right";
    for (let v = 0; v <= maxSpeed; v += 40) {
      context.fillText(`${v} km/h`, width - 2, Math.max(plot - (v / maxSpeed) * plot + 8 - 2, font));
    }
    context.textAlign = "left";
    this.drawRows(0);
    return true;
  }

  // The lines and the band from row `from` to the last.
  drawRows(from) {
    const { context, rows } = this;
    this.shown = Math.max(rows.length, 1);
    if (rows.length - from < 2) return;
    const { width, height, band, plot, maxSpeed } = this.layout();
    const xOf = (time) => ((time - this.start) / this.spanMs) * width;
    const line = (value, scale, colour) => {
      context.strokeStyle = colour;
      context.lineWidth = 2;
      context.lineJoin = context.lineCap = "round";
      context.beginPath();
      for (let i = from; i < rows.length; i++) {
        const v = Number.isFinite(rows[i][value]) ? rows[i][value] : 0;
        const y = plot - (Math.max(0, v) / scale) * plot + 8;
        if (i === from) context.moveTo(xOf(rows[i].time), y); else context.lineTo(xOf(rows[i].time), y);
      }
      context.stroke();
    };
    line("height", this.top, "#6cf");
    line("speed", maxSpeed, "#fc6");
    // The band: one rectangle per run of one state, each up to the next row.
    for (let i = from; i < rows.length - 1;) {
      let j = i + 1;
      while (j < rows.length - 1 && rows[j].lamp === rows[i].lamp) j++;
      context.fillStyle = this.lampColours[rows[i].lamp] || "#222";
      const left = Math.floor(xOf(rows[i].time));
      context.fillRect(left, height - band, Math.max(1, Math.ceil(xOf(rows[j].time)) - left), band);
      i = j;
    }
  }
}
