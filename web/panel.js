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

// Each text in its box (clipped to it), in the font size its box takes; the context's
// font is set only when it changes, as each setting is parsed anew.
export function drawTexts(context, texts) {
  let font = null;
  for (const item of texts) {
    if (!item.text || item.width <= 0 || item.height <= 0) {
      continue;
    }
    const measured = textSizes.size;
    const wanted = `${textSize(context, item)}px ${SEGMENT_FONT}`;
    if (wanted !== font || textSizes.size !== measured) {
      context.font = wanted;  // (a first measure set the context's font to its own)
      font = wanted;
    }
    context.save();
    context.beginPath();
    context.rect(item.x, item.y, item.width, item.height);
    context.clip();
    context.fillStyle = colourOf(item.colour);
    let x = item.x;
    context.textAlign = "left";
    if (item.flags & DT_CENTER) {
      x = item.x + item.width / 2;
      context.textAlign = "center";
    } else if (item.flags & DT_RIGHT) {
      x = item.x + item.width;
      context.textAlign = "right";
    }
    let y = item.y;
    context.textBaseline = "top";
    if (item.flags & DT_VCENTER) {
      y = item.y + item.height / 2;
      context.textBaseline = "middle";
    } else if (item.flags & DT_BOTTOM) {
      y = item.y + item.height;
      context.textBaseline = "bottom";
    }
    context.fillText(item.text, x, y);
    context.restore();
  }
}

// The launch over time: height and speed as lines, the lamp as a band of its colour
// (the host's lamp palette, the timeline's).
export class LaunchChart {
  constructor(canvas, spanMs, lampColours) {
    this.canvas = canvas;
    this.lampColours = lampColours;
    this.context = canvas.getContext("2d");
    this.spanMs = spanMs;
    this.rows = [];
  }

  clear() { this.rows = []; }

  add(row) {
    this.rows.push(row);
    const first = row.time - this.spanMs;
    let drop = 0;
    while (drop < this.rows.length && this.rows[drop].time < first) drop++;
    if (drop > 0) this.rows.splice(0, drop);
  }

  draw() {
    const { context, canvas } = this;
    const width = canvas.width;
    const height = canvas.height;
    const band = 14;
    const plot = height - band - 18;
    context.fillStyle = "#14161a";
    context.fillRect(0, 0, width, height);
    if (this.rows.length === 0) return;
    const end = this.rows[this.rows.length - 1].time;
    const start = end - this.spanMs;
    const xOf = (time) => ((time - start) / this.spanMs) * width;
    const maxHeight = Math.max(600, ...this.rows.map((r) => r.height || 0));
    const maxSpeed = 160;
    context.strokeStyle = "#333";
    context.fillStyle = "#888";
    context.font = "11px sans-serif";
    for (let h = 0; h <= maxHeight; h += 100) {
      const y = plot - (h / maxHeight) * plot + 8;
      context.beginPath(); context.moveTo(0, y); context.lineTo(width, y); context.stroke();
      context.fillText(`${h} m`, 2, y - 2);
    }
    context.textAlign = "right";
    for (let v = 0; v <= maxSpeed; v += 40) {
      context.fillText(`${v} km/h`, width - 2, plot - (v / maxSpeed) * plot + 8 - 2);
    }
    context.textAlign = "left";
    const line = (value, scale, colour) => {
      context.strokeStyle = colour;
      context.lineWidth = 2;
      context.beginPath();
      this.rows.forEach((row, i) => {
        const v = Number.isFinite(row[value]) ? row[value] : 0;
        const y = plot - (Math.max(0, v) / scale) * plot + 8;
        if (i === 0) context.moveTo(xOf(row.time), y); else context.lineTo(xOf(row.time), y);
      });
      context.stroke();
      context.lineWidth = 1;
    };
    line("height", maxHeight, "#6cf");
    line("speed", maxSpeed, "#fc6");
    // The lamp band: one rectangle per run of one state.
    for (let i = 0; i < this.rows.length;) {
      let j = i + 1;
      while (j < this.rows.length && this.rows[j].lamp === this.rows[i].lamp) j++;
      const until = j < this.rows.length ? this.rows[j].time : this.rows[j - 1].time + 100;
      context.fillStyle = this.lampColours[this.rows[i].lamp] || "#222";
      context.fillRect(xOf(this.rows[i].time), height - band, Math.max(1, xOf(until) - xOf(this.rows[i].time)), band);
      i = j;
    }
  }
}
