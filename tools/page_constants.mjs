// The page's constants (page_constants: the figures' names, the lamp's states, the
// settings, the failures, the display's lines...) written as the site's
// page_constants.json when the site is built, from the same host program the site
// carries. The page reads them at its start while its host is still on the wire, instead
// of asking the host once it is in: the host's first answer cost the page's start some
// 20 ms after the last byte.
//
// usage: node page_constants.mjs HOST_JS OUTPUT_JSON
import fs from "node:fs";
import path from "node:path";
import url from "node:url";

const [hostScript, output] = process.argv.slice(2);
if (!hostScript || !output) {
  console.error("usage: node page_constants.mjs HOST_JS OUTPUT_JSON");
  process.exit(2);
}
const program = path.resolve(hostScript);
const code = await WebAssembly.compile(fs.readFileSync(program.replace(/\.js$/, ".wasm")));
const factory = (await import(url.pathToFileURL(program).href)).default;
const host = await factory({
  print: () => {},
  printErr: (text) => console.error(text),
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code));
    return {};
  },
});
const constants = host.ccall("page_constants", "string", [], []);
JSON.parse(constants);  // a host that wrote no JSON fails the build here
fs.writeFileSync(output, `${constants}\n`);
