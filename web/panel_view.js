// The panel on the screen: the host's picture, kept in one canvas at its own size and
// given new pixels only where a gauge changed, drawn scaled to fit the screen at the
// screen's own pixel density, with the texts over it; and over each of the module's
// mouse areas a button, so that a finger, the mouse and the keyboard reach the lever's
// halves, the lamp and the setup arrows alike.
import { drawTexts, prepareGlyphs } from "./panel.js";
import { whenIdle } from "./upkeep.js";

const REPEAT_DELAY_MS = 400;
const REPEAT_MS = 100;

// What each mouse area does, by gauge and cursor, for its button's name.
function areaName(gauge, cursor, cursors) {
  const names = {
    switch: { [cursors.upArrow]: "Lever, upper half: start the launch",
              [cursors.downArrow]: "Lever, lower half: abort, or release the cable" },
    setup: { [cursors.upArrow]: "Release height up 10", [cursors.downArrow]: "Release height down 10" },
    lamp: { [cursors.hand]: "Lamp: latch it while green" },
  };
  return (names[gauge] && names[gauge][cursor]) || `${gauge}: click area`;
}

function centre(area) {
  return [area.x + Math.floor(area.width / 2), area.y + Math.floor(area.height / 2)];
}

export class PanelView {
  // `mouse(x, y, event)` sends a mouse event at a point of the panel's own pixels.
  constructor(canvas, overlay, constants, mouse) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.overlay = overlay;
    this.constants = constants;
    this.mouse = mouse;
    this.picture = document.createElement("canvas");
    this.pictureContext = this.picture.getContext("2d");
    this.image = null;
    this.texts = [];
    this.areasKey = "";
    this.scale = 1;
    this.width = 0;
    this.height = 0;
    this.repeat = null;
    this.areas = [];
    // The room the panel has, as the browser last laid it out: told by the observer (at
    // the first layout, then at each change), never asked for, since asking lays the
    // page out there and then.
    this.room = 0;
    this.resizeObserver = new ResizeObserver((entries) => {
      this.room = entries[entries.length - 1].contentRect.width;
      this.fit();
    });
    this.resizeObserver.observe(canvas.parentElement);
  }

  // The canvas's size on the screen: the panel's width, or less to fit; its pixels are
  // the screen's. Whether it was drawn again.
  fit() {
    if (!this.width) return false;
    const room = this.room || this.width;
    const shown = Math.min(this.width, room);
    const ratio = window.devicePixelRatio || 1;
    const scale = (shown / this.width) * ratio;
    this.canvas.style.width = `${shown}px`;
    this.canvas.style.height = `${(shown * this.height) / this.width}px`;
    const width = Math.round(this.width * scale);
    const height = Math.round(this.height * scale);
    if (width !== this.canvas.width || height !== this.canvas.height || scale !== this.scale) {
      this.scale = scale;
      this.canvas.width = width;
      this.canvas.height = height;
      this.repaint();
      return true;
    }
    return false;
  }

  // The host's RGBA picture (a view on its memory, not a copy) where `dirty` says it
  // changed, or all of it; then the texts that changed or were drawn over.
  paint(pixels, width, height, view) {
    const resized = width !== this.width || height !== this.height;
    if (resized) {
      this.width = width;
      this.height = height;
      this.picture.width = width;
      this.picture.height = height;
    }
    if (!this.image || this.image.data.buffer !== pixels.buffer ||
        this.image.data.byteOffset !== pixels.byteOffset || resized) {
      this.image = new ImageData(pixels, width, height);
    }
    const boxes = resized ? [[0, 0, width, height]] : view.dirty;
    for (const [x, y, w, h] of boxes) {
      if (w > 0 && h > 0) this.pictureContext.putImageData(this.image, 0, 0, x, y, w, h);
    }
    if (resized) {
      this.texts = view.texts;
      if (!this.fit()) this.repaint();
    } else {
      this.draw(boxes, view.texts);
    }
    this.placeButtons(view.areas, view.gauges);
  }

  // A picture that stays (where a script ended): copied once.
  paintCopy(rgba, width, height, view) {
    this.image = null;
    this.width = 0;
    this.paint(new Uint8ClampedArray(rgba), width, height, { ...view, dirty: [] });
    this.image = null;
  }

  repaint() {
    this.context.setTransform(this.scale, 0, 0, this.scale, 0, 0);
    this.context.imageSmoothingEnabled = this.scale % 1 !== 0;
    this.context.drawImage(this.picture, 0, 0);
    drawTexts(this.context, this.texts);
    this.prepareGlyphs();
  }

  // Every glyph the texts may come to show, at this scale, drawn while the page is idle:
  // a launch's first figures at a new size cost the click's frame 100 ms on a slowed
  // machine.
  prepareGlyphs() {
    const key = `${this.scale} ${this.texts.length}`;
    if (key === this.glyphsFor) return;
    this.glyphsFor = key;
    const { texts, scale } = this;
    whenIdle(() => prepareGlyphs(this.context, texts, scale));
  }

  // The texts alone, where they read differently from those shown.
  paintTexts(texts) {
    if (this.width) this.draw([], texts);
  }

  // The boxes whose picture changed, and every text that changed or lies in one.
  draw(boxes, texts) {
    const context = this.context;
    context.setTransform(this.scale, 0, 0, this.scale, 0, 0);
    context.imageSmoothingEnabled = this.scale % 1 !== 0;
    const within = (t) => boxes.some(([x, y, w, h]) => t.x < x + w && t.x + t.width > x && t.y < y + h && t.y + t.height > y);
    const changed = texts.filter((text, i) => {
      const before = this.texts[i];
      return !before || before.text !== text.text || before.x !== text.x || before.y !== text.y || within(text);
    });
    for (const [x, y, w, h] of boxes) {
      if (w > 0 && h > 0) context.drawImage(this.picture, x, y, w, h, x, y, w, h);
    }
    for (const t of changed) {
      context.drawImage(this.picture, t.x, t.y, t.width, t.height, t.x, t.y, t.width, t.height);
    }
    drawTexts(context, changed);
    this.texts = texts;
  }

  // The canvas point, in the panel's own pixels, under a pointer event.
  point(event) {
    const box = this.canvas.getBoundingClientRect();
    return [Math.floor(((event.clientX - box.left) * this.width) / box.width),
            Math.floor(((event.clientY - box.top) * this.height) / box.height)];
  }

  // One button per mouse area, placed in percent of the panel so that it scales with it.
  // The same list as last time (a change of texts alone) is not looked at again.
  placeButtons(areas, gauges) {
    if (areas === this.areasSeen) return;
    this.areasSeen = areas;
    const key = JSON.stringify(areas);
    if (key === this.areasKey) return;
    this.areasKey = key;
    this.overlay.replaceChildren();
    this.areas = areas.map((area) => ({ area, gauge: gauges[area.gauge].name }));
    for (const area of areas) {
      const button = document.createElement("button");
      button.type = "button";
      button.className = "area";
      const name = areaName(gauges[area.gauge].name, area.cursor, this.constants.cursor);
      button.setAttribute("aria-label", name);
      Object.assign(button.style, {
        left: `${(area.x * 100) / this.width}%`, top: `${(area.y * 100) / this.height}%`,
        width: `${(area.width * 100) / this.width}%`, height: `${(area.height * 100) / this.height}%`,
        cursor: { [this.constants.cursor.upArrow]: "n-resize", [this.constants.cursor.downArrow]: "s-resize" }[area.cursor] || "pointer",
      });
      this.bindButton(button, area);
      this.overlay.appendChild(button);
    }
  }

  // The mouse area of gauge `gauge` (its name) with cursor `cursor` (a name of the
  // host's cursors), or null while the panel has none.
  areaOf(gauge, cursor) {
    const id = this.constants.cursor[cursor];
    const found = this.areas.find((a) => a.gauge === gauge && a.area.cursor === id);
    return found ? found.area : null;
  }

  // A press and a let-go of that area at once: a gamepad's button.
  click(gauge, cursor) {
    const area = this.areaOf(gauge, cursor);
    if (!area) return;
    this.mouse(...centre(area), "left");
    this.mouse(...centre(area), "leftrelease");
  }

  // A large button beside the panel that stands in for one of its areas (data-gauge and
  // data-cursor name it), held and repeated as the area's own button is.
  bindStandIn(button) {
    const { gauge, cursor } = button.dataset;
    this.bindPress(button, () => this.areaOf(gauge, cursor), () => null);
  }

  bindButton(button, area) {
    this.bindPress(button, () => area, (event) => this.point(event));
  }

  // `areaOf()` the mouse area a press of `button` works; `pointOf(event)` the panel's
  // point under a pointer, or null for the area's centre.
  bindPress(button, areaOf, pointOf) {
    const middle = () => {
      const area = areaOf();
      return area ? centre(area) : null;
    };
    const stop = (point) => {
      if (this.repeat === null || !point) return;
      clearTimeout(this.repeat.timer);
      clearInterval(this.repeat.timer);
      this.repeat = null;
      this.mouse(...point, "leftrelease");
    };
    const press = (point) => {
      const area = areaOf();
      if (!area || !point) return;
      stop(point);
      this.mouse(...point, "left");
      this.repeat = { timer: null };
      if (area.repeat) {
        this.repeat.timer = setTimeout(() => {
          this.repeat.timer = setInterval(() => this.mouse(...point, "leftrepeat"), REPEAT_MS);
        }, REPEAT_DELAY_MS);
      }
    };
    button.addEventListener("pointerdown", (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      press(pointOf(event) || middle());
    });
    for (const kind of ["pointerup", "pointercancel"]) {
      button.addEventListener(kind, (event) => stop(pointOf(event) || middle()));
    }
    // The keyboard: Enter or Space presses it; held, the key repeats as a held button does.
    button.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      if (!event.repeat) press(middle());
    });
    button.addEventListener("keyup", (event) => {
      if (event.key === "Enter" || event.key === " ") stop(middle());
    });
    button.addEventListener("blur", () => stop(middle()));
  }
}
