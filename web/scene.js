// The launch seen from the side: the ground, the winch at the far end of the run, the
// cable from the winch to the glider, and the glider at its distance, height and pitch,
// drawn each frame from the host's figures and scaled so that the whole run fits.

const SKY = "#1b2a3a";
const GROUND = "#3d5a2a";
const CABLE = "#ddd";

export class Scene {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.topHeight = 600;
  }

  // `figures`: x, height (m), pitch (degrees, nose up), cable (m, 0 once gone), winchX.
  draw(figures) {
    const { context, canvas } = this;
    const width = canvas.width;
    const height = canvas.height;
    const run = Number.isFinite(figures.winchX) ? figures.winchX : 1200;
    const x = Number.isFinite(figures.x) ? figures.x : 0;
    const h = Number.isFinite(figures.height) ? Math.max(0, figures.height) : 0;
    this.topHeight = Math.max(this.topHeight, h * 1.15);
    const ground = height - 18;
    const left = 24;
    const span = Math.max(run, x) + 60;
    const metre = Math.min((width - left - 24) / span, (ground - 10) / this.topHeight);
    const sx = (m) => left + m * metre;
    const sy = (m) => ground - m * metre;
    context.fillStyle = SKY;
    context.fillRect(0, 0, width, height);
    context.fillStyle = GROUND;
    context.fillRect(0, ground, width, height - ground);
    // The winch: a box on the ground at the end of the run.
    context.fillStyle = "#c84";
    context.fillRect(sx(run) - 8, ground - 12, 16, 12);
    const gx = sx(x);
    const gy = sy(h);
    if (figures.cable > 0) {
      context.strokeStyle = CABLE;
      context.lineWidth = 1;
      context.beginPath();
      context.moveTo(gx, gy);
      context.lineTo(sx(run), ground - 10);
      context.stroke();
    }
    this.glider(gx, gy, Number.isFinite(figures.pitch) ? figures.pitch : 0);
    context.fillStyle = "#bbb";
    context.font = "12px sans-serif";
    context.fillText(`${Math.round(h)} m`, Math.min(gx + 18, width - 50), Math.max(gy - 8, 12));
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
