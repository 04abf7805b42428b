"use strict";
// tools/web run: the WebAssembly bench under node, ending as the native bench ends.
//
//   node web_run.js TARNWICK_BENCH_JS ARGUMENTS...
//
// TARNWICK_IGNORED_SIGNALS: the signals ignored where the run was started, as the hex
// mask of /proc/PID/status's SigIgn (tools/web reads it before node resets them).
//
// The bench runs in a worker thread, since only node's main thread receives signals and
// a run keeps its own thread busy. The worker tells this thread each temporary file and
// folder it makes (bench/os/output_signals_web.cpp); on a signal this thread waits until
// no set of files is going in place, removes them, and ends the process by that signal.
// A bench whose reader went away asks to end by SIGPIPE.
const fs = require("fs");
const os = require("os");
const { Worker, MessageChannel, receiveMessageOnPort } = require("worker_threads");

// The signals that end the native bench and that node lets a program catch.
const ENDING = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGTERM", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF",
  "SIGTRAP", "SIGABRT", "SIGSYS", "SIGXCPU", "SIGPWR", "SIGSTKFLT", "SIGIO"].filter((name) => name in os.constants.signals);
const [HOLDS, SIGNAL] = [0, 1];
const NOTE = { temporaryMade: 1, temporaryGone: 2, folderMade: 3, foldersKept: 4 };

const control = new Int32Array(new SharedArrayBuffer(4 * Int32Array.BYTES_PER_ELEMENT));
const channel = new MessageChannel();
const temporaries = new Set();
let folders = [];
let ending = false;

function take(message) {
  const [note, detail] = message;
  if (note === NOTE.temporaryMade) temporaries.add(detail);
  else if (note === NOTE.temporaryGone) temporaries.delete(detail);
  else if (note === NOTE.folderMade) folders.push(detail);
  else if (note === NOTE.foldersKept) folders = [];
  else if (note === "end") endBy(detail);
}

// Ends the process by the signal, with the signal's default action, as a process killed by
// it ends: a shell then sees 128 + its number.
function dieBy(signal) {
  process.removeAllListeners(signal);
  const nothing = () => {};
  // Removing node's last listener gives the signal back its default action.
  process.on(signal, nothing);
  process.removeListener(signal, nothing);
  process.kill(process.pid, signal);
  setTimeout(() => process.exit(128 + os.constants.signals[signal]), 1000);
}

function endBy(signal) {
  if (ending) return;
  ending = true;
  Atomics.store(control, SIGNAL, os.constants.signals[signal]);
  const removeWhenFree = () => {
    if (Atomics.load(control, HOLDS) !== 0) {
      setTimeout(removeWhenFree, 1);
      return;
    }
    for (let message; (message = receiveMessageOnPort(channel.port1)) !== undefined;) {
      const [note, detail] = message.message;
      if (note !== "end") take([note, detail]);
    }
    for (const path of temporaries) {
      try { fs.unlinkSync(path); } catch (error) { /* already gone */ }
    }
    for (const folder of folders.reverse()) {
      try { fs.rmdirSync(folder); } catch (error) { /* not empty, or gone */ }
    }
    dieBy(signal);
  };
  removeWhenFree();
}

function main() {
  const [bench, ...argv] = process.argv.slice(2);
  const worker = new Worker(bench, {
    argv,
    workerData: { tarnwickControl: control.buffer, tarnwickPort: channel.port2 },
    transferList: [channel.port2],
    // The bench writes its trace and messages to the descriptors itself. Node would turn a
    // pipe on standard output non-blocking once this thread used it, and the bench's
    // writes would then fail when the reader is slow ("Resource temporarily unavailable"):
    // what the worker's console says is copied with blocking writes instead.
    stdin: false,
    stdout: true,
    stderr: true,
  });
  worker.stdout.on("data", (chunk) => fs.writeSync(1, chunk));
  worker.stderr.on("data", (chunk) => fs.writeSync(2, chunk));
  channel.port1.on("message", take);
  // A signal ignored where the run started (SIGHUP under nohup) stays ignored, as the
  // native bench leaves it: node itself gave it its default action at its start.
  const ignored = BigInt("0x" + (process.env.TARNWICK_IGNORED_SIGNALS || "0"));
  for (const signal of ENDING) {
    const bit = 1n << BigInt(os.constants.signals[signal] - 1);
    process.on(signal, (ignored & bit) !== 0n ? () => {} : () => endBy(signal));
  }
  worker.on("error", (error) => {
    fs.writeSync(2, `${error && error.stack ? error.stack : error}\n`);
    process.exitCode = 1;
  });
  worker.on("exit", (code) => {
    if (!ending) process.exit(process.exitCode || code);
  });
}

main();
