// Figures of the web player, with the same environment as the browser test (support.cjs):
//   node tests/web/measure.cjs [SECONDS]
// The size of flipshow.wasm and flipshow.js, raw and gzipped; the time from opening the page
// (the navigation's start) to the title screen drawn, on this machine's link and on a throttled
// one (1.6 Mbit/s down, 150 ms of latency, as a 3G phone has), with the first progress shown;
// and the processor time of chromium's
// renderer processes while the demo waits for Enter, read from /proc over SECONDS (10).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {env, serve, launch, untilIdle} = require('./support.cjs');

const seconds = Number(process.argv[2] || 10);
const hz = 100;  // the kernel's clock ticks in /proc/PID/stat (USER_HZ)

function sizes() {
  for (const name of ['flipshow.wasm', 'flipshow.js', 'demo.zip']) {
    const data = fs.readFileSync(path.join(env.FLIPSHOW_SITE, name));
    console.log(`${name}: ${data.length} bytes, ${zlib.gzipSync(data, {level: 9}).length} gzipped`);
  }
}

// The processes below `root` whose command line says they are renderers.
function renderers(root) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const below = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  return [...parents.keys()].filter((pid) => {
    try {
      return below(pid) && fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch {
      return false;
    }
  });
}

// Nanoseconds on a processor of all the process's threads (the scheduler's own count, finer
// than the clock ticks).
function runNs(pid) {
  let ns = 0;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // a thread that ended meanwhile
    }
  }
  return ns;
}

function ticks(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime + stime
}

async function report(pids, when) {
  const before = pids.map(ticks);
  const beforeNs = pids.map(runNs);
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const elapsed = (Date.now() - start) / 1000;
  const used = pids.map((pid, i) => ticks(pid) - before[i]);
  const usedNs = pids.map((pid, i) => runNs(pid) - beforeNs[i]);
  const sum = (list) => list.reduce((a, b) => a + b, 0);
  console.log(`${when}, over ${elapsed.toFixed(1)} s, chromium's renderer processes ${pids.join(', ')} used ` +
              `${used.join(' + ')} clock ticks (utime + stime), ${(100 * sum(used) / hz / elapsed).toFixed(2)} % ` +
              `of one core; by the scheduler's count ${usedNs.map((ns) => (ns / 1e6).toFixed(1)).join(' + ')} ms, ` +
              `${(100 * sum(usedNs) / 1e9 / elapsed).toFixed(3)} %`);
}

(async () => {
  sizes();
  const site = await serve({'/': env.FLIPSHOW_SITE});
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${site.url}/index.html`);
    await untilIdle(page);
    const drawnAt = await page.evaluate(() => window.flipshowPage.status.titleDrawnAt);
    console.log(`title screen drawn ${drawnAt.toFixed(0)} ms after the page was opened`);
    const slow = await browser.newPage();
    const cdp = await slow.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
    await cdp.send('Network.emulateNetworkConditions',
                   {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8});
    await slow.goto(`${site.url}/index.html`, {waitUntil: 'domcontentloaded'});
    const progressAt = await slow.evaluate(() => new Promise((resolve) => {
      const look = () => (!document.getElementById('progress').hidden &&
                          /KB/.test(document.getElementById('progress-text').textContent)
        ? resolve(performance.now()) : setTimeout(look, 20));
      look();
    }));
    await untilIdle(slow, 0, 120000);
    const slowAt = await slow.evaluate(() => window.flipshowPage.status.titleDrawnAt);
    console.log(`at 1.6 Mbit/s and 150 ms: progress in bytes shown ${progressAt.toFixed(0)} ms, the title screen ` +
                `drawn ${slowAt.toFixed(0)} ms after the page was opened`);
    await slow.close();
    const pids = renderers(browser.process().pid);
    await report(pids, 'while the demo waits for Enter');
    if ((await page.evaluate(() => window.flipshowPage.idleWaits())) === 0) console.log('(the show did not stay waiting)');
    // The same browser with nothing in its tab, for comparison.
    await page.goto('about:blank');
    await report(renderers(browser.process().pid), 'with an empty tab instead');
  } finally {
    await browser.close();
    await site.close();
  }
})();
