// The launch seen from the side: the ground, the field's far end, the winch at the far
// end of the run, the cable from the winch to the glider, a mark where a launch failure
// came, and the glider at its distance, height and pitch (from the fuselage's datum:
// level in a steady glide), shaken while the stall warning's buffet lasts,
// from the host's figures and scaled so that the whole run fits; the height and the
// airspeed in its corner (drawn here rather than as a text of the page, whose every
// change costs the browser a layout of its text): drawn again only when something it
// shows moved by a pixel (or a degree, a metre, a km/h), since each drawing costs the
// browser a canvas upload and a commit.

const SKY = "#1b2a3a";
const GROUND = "#3d5a2a";
const CABLE = "#ddd";
const FIELD_END = "#e8d25a";
const FAILURE = "#ff5a4a";

export class Scene {
  // `heights` writes a height in the page's unit.
  constructor(canvas, heights) {
    this.canvas = canvas;
    this.heights = heights;
    this.context = canvas.getContext("2d");
    this.topHeight = 600;
    this.shown = null;
    this.shake = 0;
    // The canvas's pixels per CSS pixel, so that its texts read at 12 CSS pixels however
    // far the page shrinks the view (to half on a phone); known again only on a resize.
    this.textScale = 1;
    new ResizeObserver(() => {
      this.textScale = canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
      this.shown = null;
    }).observe(canvas);
  }

  // `figures`: x, height (m), speed (km/h), pitch (degrees, nose up), cable (m, 0 once
  // gone), winchX, fieldEnd (m from the start, NaN when the host has none), stallWarning;
  // `failure`: where the failure came ({x, h} in m), or null.
  draw(figures, failure) {
    const { context, canvas } = this;
    const width = canvas.width;
    const height = canvas.height;
    const run = Number.isFinite(figures.winchX) ? figures.winchX : 1200;
    const x = Number.isFinite(figures.x) ? figures.x : 0;
    const h = Number.isFinite(figures.height) ? Math.max(0, figures.height) : 0;
    this.topHeight = Math.max(this.topHeight, h * 1.15);
    const ground = height - 18;
    const left = 24;
    const end = Number.isFinite(figures.fieldEnd) ? figures.fieldEnd : NaN;
    const span = Math.max(run, x, Number.isFinite(end) ? end : 0) + 60;
    const metre = Math.min((width - left - 24) / span, (ground - 10) / this.topHeight);
    const sx = (m) => Math.round(left + m * metre);
    const sy = (m) => Math.round(ground - m * metre);
    const winch = sx(run);
    const gx = sx(x);
    const gy = sy(h);
    const pitch = Number.isFinite(figures.pitch) ? Math.round(figures.pitch) : 0;
    const cable = figures.cable > 0;
    const label = Math.round(h);
    const speed = Number.isFinite(figures.speed) ? Math.round(figures.speed) : null;
    const fieldEnd = Number.isFinite(end) ? sx(end) : null;
    const mark = failure ? [sx(failure.x), sy(failure.h)] : null;
    // The buffet shakes the glider a pixel or two, a little differently each drawing.
    this.shake = figures.stallWarning > 0 ? (this.shake + 1) % 4 : 0;
    const shake = this.shake;
    const unit = this.heights.unit;
    const shown = this.shown;
    if (shown && shown.width === width && shown.height === height && shown.winch === winch &&
        shown.gx === gx && shown.gy === gy && shown.pitch === pitch && shown.cable === cable &&
        shown.label === label && shown.speed === speed && shown.fieldEnd === fieldEnd &&
        String(shown.mark) === String(mark) && shown.shake === shake && shown.unit === unit) {
      return false;
    }
    this.shown = { width, height, winch, gx, gy, pitch, cable, label, speed, fieldEnd, mark, shake, unit };
    context.fillStyle = SKY;
    context.fillRect(0, 0, width, height);
    context.fillStyle = GROUND;
    context.fillRect(0, ground, width, height - ground);
    if (fieldEnd !== null) {
      // The field's far end: a post and a line across the ground beyond it.
      context.fillStyle = FIELD_END;
      context.fillRect(fieldEnd - 1, ground - 16, 2, 16);
      context.fillRect(fieldEnd, ground, width - fieldEnd, 2);
    }
    if (mark) {
      context.strokeStyle = FAILURE;
      context.lineWidth = 2;
      context.beginPath();
      context.moveTo(mark[0] - 6, mark[1] - 6); context.lineTo(mark[0] + 6, mark[1] + 6);
      context.moveTo(mark[0] + 6, mark[1] - 6); context.lineTo(mark[0] - 6, mark[1] + 6);
      context.stroke();
    }
    // The winch: a box on the ground at the end of the run.
    context.fillStyle = "#c84";
    context.fillRect(winch - 8, ground - 12, 16, 12);
    if (cable) {
      context.strokeStyle = CABLE;
      context.lineWidth = 1;
      context.beginPath();
      context.moveTo(gx, gy);
      context.lineTo(winch, ground - 10);
      context.stroke();
    }
    this.glider(gx + [0, 1, 0, -1][shake], gy + [0, -1, 1, 0][shake], pitch);
    context.fillStyle = "#bbb";
    const px = this.textScale;  // one CSS pixel
    context.font = `${Math.round(12 * px)}px sans-serif`;
    const written = this.heights.text(h);
    context.fillText(written, Math.min(gx + 18 * px, width - 50 * px), Math.max(gy - 8 * px, 12 * px));
    if (speed !== null) context.fillText(`height ${written}, airspeed ${speed} km/h`, 6 * px, 16 * px);
    if (shake !== 0 || figures.stallWarning > 0) {
      context.fillStyle = FAILURE;
      context.fillText("Buffet: stall warning", 6 * px, 32 * px);
    }
    return true;
  }

  glider(x, y, pitchDeg) {
    const context = this.context;
    context.save();
    context.translate(x, y);
    context.rotate((-pitchDeg * Math.PI) / 180);
    context.scale(1.5, 1.5);
    context.fillStyle = "#f4f4f4";
    context.beginPath();
    context.moveTo(12, 0);     // nose
    context.lineTo(-12, -1.5);
    context.lineTo(-12, 1.5);
    context.closePath();
    context.fill();
    context.fillRect(-14, -6, 3, 6);  // fin
    context.fillRect(-2, -1, 6, 2);   // wing seen edge on
    context.restore();
  }
}
