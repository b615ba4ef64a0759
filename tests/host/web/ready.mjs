// Whether the browser tests can run: without the browser build or the npm packages (a bare
// ctest before `make test` or `make web` made them) there is nothing to test, so the test says
// what is missing and ends with status 77, which CTest is told means skipped.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const nodeModules = fileURLToPath(new URL('../../../node_modules', import.meta.url));

export function skipUnlessReady(siteDir, { packages = ['chrome-remote-interface'] } = {}) {
  const missing = [
    ...['index.html', 'biorhythm.js', 'biorhythm.wasm']
      .filter((file) => !existsSync(join(siteDir, file)))
      .map((file) => `${join(siteDir, file)} (make web builds it)`),
    ...packages
      .filter((name) => !existsSync(join(nodeModules, name, 'package.json')))
      .map((name) => `the npm package ${name} (scripts/install-node-modules.sh installs it)`),
  ];
  if (missing.length > 0) {
    console.log(`Skipped: the browser build's test needs\n  ${missing.join('\n  ')}`);
    process.exit(77);
  }
}
