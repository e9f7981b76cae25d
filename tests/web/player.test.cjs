// The web player in Debian's chromium: at every point where a show waits for a key, the
// canvas shows exactly what the native player's --screenshot shows for the same show and keys.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {env, serve, makeZip, cp932, writeTree, unpackDemo, nativeScreen, launch, untilIdle, canvasGrays,
       canvasColours, screenDifference, drop} = require('./support.cjs');

let browser;
let site;       // the site and the tests' shows, on 127.0.0.1
let elsewhere;  // the same shows from another origin, which does not let the page read them
let shows;      // the folder /shows/ serves

before(async () => {
  shows = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'flipshow-shows-'));
  site = await serve({'/': env.FLIPSHOW_SITE, '/shows/': shows});
  elsewhere = await serve({'/shows/': shows});
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  if (elsewhere) await elsewhere.close();
  fs.rmSync(shows, {recursive: true, force: true});
});

// A page in a context of its own, so that no test sees what another kept in the browser.
async function openPage(query) {
  const page = await (await browser.createBrowserContext()).newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(`${site.url}/index.html?${query}`);
  return page;
}

// The keys of a step in the native player's notation ("Shift+Right*3,Enter"), pressed on the page.
const kDomKeys = {Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown'};
async function pressKeys(page, keys) {
  for (const token of keys.split(',').filter(Boolean)) {
    const [, mods, name, count] = /^((?:Shift\+|Ctrl\+)*)([A-Za-z0-9]+)(?:\*(\d+))?$/.exec(token);
    const held = [mods.includes('Shift+') ? 'Shift' : null, mods.includes('Ctrl+') ? 'Control' : null].filter(Boolean);
    for (const modifier of held) await page.keyboard.down(modifier);
    for (let i = 0; i < Number(count || 1); i++) await page.keyboard.press(kDomKeys[name] || name);
    for (const modifier of held.reverse()) await page.keyboard.up(modifier);
  }
}

// Plays `steps` (keys in the native notation) on the page, and after each compares the canvas
// with the native player's screen after the same keys, each step after the show has settled.
async function playAlong(page, nativeArgs, firstWait, steps) {
  const keys = [`wait:${firstWait}`];
  let waits = await untilIdle(page);
  for (const step of steps) {
    if (step !== '') {
      await pressKeys(page, step);
      waits = await untilIdle(page, waits);
      keys.push(step, 'wait:500');
    }
    const difference = screenDifference(await canvasGrays(page), nativeScreen(nativeArgs, keys.join(',')));
    assert.equal(difference, '', `after the keys ${keys.join(',')}`);
  }
}

async function status(page) {
  return page.evaluate(() => window.flipshowPage.status);
}

test('the demo plays as the native player shows it: scrolling, Alt, the city map, a hotspot, the host shell', async () => {
  const demo = unpackDemo();
  const page = await openPage('scale=1&palette=gray');
  try {
    await playAlong(page, ['--root', demo], 3000, [
      '',                             // the key card, after the title's pause
      'Enter',                        // the landscape, wrapping across
      'Right*20,Shift+Right*3,Left',  // scrolled
      'Enter',                        // the lighthouse, wrapping down
      'Shift+Down*5,Up*2',
      'Alt',                          // the host's screen
      'Alt',                          // and back
      'F3',                           // the city map
      'Shift+Right*4,Down*10,Enter',  // the nearest hotspot's detail
      'Enter',                        // the map again, with the battery indicator
      'Escape,Home',                  // the host shell, until a key (which the show never sees)
      'PageDown',                     // drawn again
    ]);
    const shown = await status(page);
    assert.equal(shown.message, '');
    // The title's two beeps (-b 880,2 1320,2), the second queued after the first (its delay
    // counts from when it was asked for, on a clock that runs meanwhile).
    const beeps = shown.beeps.slice(0, 2);
    assert.deepEqual(beeps.map(([frequency, length]) => [frequency, length]), [[880, 100], [1320, 100]]);
    assert.ok(beeps[0][2] === 0 && beeps[1][2] > 0 && beeps[1][2] <= 100, JSON.stringify(beeps));
    assert.equal(await page.$eval('#show-name', (e) => e.textContent), 'the demo show');
  } finally {
    await page.browserContext().close();
    fs.rmSync(demo, {recursive: true, force: true});
  }
});

// A zip whose directory names `count` entries, all pointing at the one entry's header and data.
function overlapping(data, count) {
  const one = makeZip([{name: 'A/X.BMP', data}]);
  const end = one.length - 22;
  const directoryAt = one.readUInt32LE(end + 16);
  const entry = one.subarray(directoryAt, end);
  const directory = Buffer.concat(Array.from({length: count}, () => entry));
  const tail = Buffer.from(one.subarray(end));
  tail.writeUInt16LE(count, 8);
  tail.writeUInt16LE(count, 10);
  tail.writeUInt32LE(directory.length, 12);
  return Buffer.concat([one.subarray(0, directoryAt), directory, tail]);
}

// The show of the two tests below: drives whose names are Japanese, two scripts in its list.
async function playsAndRemembers(zipName, zipTree) {
  const demo = unpackDemo();
  const picture = (name) => fs.readFileSync(path.join(demo, 'A/SHOWS/PIC', name));
  const list = cp932('A:\\ショー\\ONE.TXT\r\n' + '\r\n'.repeat(9) + 'A:\\ショー\\TWO.TXT\r\n');
  const files = {
    'A/ショー/ONE.MGB': picture('CASTLE.MGB'),
    'A/ショー/TWO.MGB': picture('KEYS.MGB'),
    'A/ショー/ONE.TXT': 'ONE.MGB xc yc\r\n-k\r\n',
    'A/ショー/TWO.TXT': 'TWO.MGB\r\n-k\r\n',
    'D/DATA/FLIPSHOW/FLIPSHOW.TXT': list,
    'D/登録ｿﾌﾄ/': null,
  };
  const tree = writeTree(files);
  fs.writeFileSync(path.join(shows, zipName), zipTree(files, tree));
  const link = `${site.url}/shows/${zipName}`;
  const page = await openPage(`show=${encodeURIComponent(link)}&scale=1&palette=gray`);
  try {
    // Shift+F1 from the on-screen keys: the Shift latch holds for the next key.
    const first = nativeScreen(['--root', tree], 'wait:1000');
    const second = nativeScreen(['--root', tree], 'wait:1000,Shift+F1,wait:500');  // the run saves the choice
    const again = nativeScreen(['--root', tree], 'wait:1000');
    assert.notEqual(screenDifference(first, second), '', 'the two scripts show different pictures');

    let waits = await untilIdle(page);
    assert.equal(screenDifference(await canvasGrays(page), first), '');
    assert.equal(await page.$eval('#show-name', (e) => e.textContent), zipName);
    await page.click('[data-latch="shift"]');
    assert.equal(await page.$eval('[data-latch="shift"]', (e) => e.getAttribute('aria-pressed')), 'true');
    await page.click('[data-key="F1"]');
    waits = await untilIdle(page, waits);
    assert.equal(screenDifference(await canvasGrays(page), second), '');
    assert.equal(await page.$eval('[data-latch="shift"]', (e) => e.getAttribute('aria-pressed')), 'false');

    // Leaving the page keeps the state file; the same link plays the chosen script again.
    await page.reload();
    await untilIdle(page);
    assert.equal(screenDifference(await canvasGrays(page), again), '');
  } finally {
    await page.browserContext().close();
    fs.rmSync(demo, {recursive: true, force: true});
    fs.rmSync(tree, {recursive: true, force: true});
  }
}

test('a show shared by a link: ?show= loads a zip of drives with CP932 names, and remembers the script chosen', async () => {
  await playsAndRemembers('link.zip', (files) => makeZip(Object.entries(files).map(([name, data]) => (
    {name: cp932(name), data: data === null ? undefined : Buffer.from(data)}))));
});

// zip -r on Linux stores the host's UTF-8 names unmarked, saying only that Unix made it: its
// D/登録ｿﾌﾄ is the state folder all the same, so the choice is kept.
test('a zip -r of a show folder plays, and its state folder keeps the script chosen', async () => {
  await playsAndRemembers('zip-r.zip', (files, tree) => {
    const zip = path.join(tree, '..', `${path.basename(tree)}.zip`);
    require('node:child_process').execFileSync('zip', ['-qr', zip, 'A', 'D'], {cwd: tree});
    const bytes = fs.readFileSync(zip);
    fs.rmSync(zip);
    return bytes;
  });
});

test('a link that cannot be loaded is named on the page: not found, another origin', async () => {
  fs.writeFileSync(path.join(shows, 'other.zip'), makeZip([{name: 'X.TXT', data: Buffer.from('-k\r\n')}]));
  for (const [link, why] of [[`${site.url}/shows/missing.zip`, 'not found'],
                              [`${elsewhere.url}/shows/other.zip`, 'cross-origin']]) {
    const page = await openPage(`show=${encodeURIComponent(link)}`);
    try {
      await page.waitForFunction(() => window.flipshowPage && window.flipshowPage.status.message !== '');
      const message = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
      assert.ok(message.includes(link) && message.includes(why), message);
      assert.equal((await status(page)).plays, 0);
    } finally {
      await page.browserContext().close();
    }
  }
});

test('the LCD palette at an integer scale (the largest up to ?scale= that fits), no beeps when muted, Alt alone', async () => {
  const demo = unpackDemo();
  const page = await openPage('scale=2&mute=1');
  try {
    let waits = await untilIdle(page);
    const native = nativeScreen(['--root', demo], 'wait:3000');
    // Gray levels 0 to 3 as the native player writes them, in the LCD's tint.
    const lcd = {255: 0xd6dcc6, 170: 0xa2a994, 85: 0x686f5f, 0: 0x262b22};
    const {colours, shown} = await canvasColours(page);
    const wrong = colours.findIndex((colour, i) => colour !== lcd[native.pixels[i]]);
    assert.equal(wrong, -1, `pixel ${wrong}: ${colours[wrong] && colours[wrong].toString(16)}`);
    assert.deepEqual(shown, [640 * 2, 240 * 2]);
    await page.setViewport({width: 1000, height: 800});
    await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 640);
    assert.deepEqual((await canvasColours(page)).shown, [640, 240]);
    assert.deepEqual((await status(page)).beeps, []);

    // Alt held with another key is no Alt, as in the desktop's window; released alone, it is.
    await page.keyboard.down('Alt');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.up('Alt');
    waits = await untilIdle(page, waits);
    assert.deepEqual((await canvasColours(page)).colours, colours);
    await page.keyboard.press('Alt');
    waits = await untilIdle(page, waits);
    assert.notDeepEqual((await canvasColours(page)).colours, colours);
    // Shift or Control alone pressed while Alt is held leave it the Alt key: the screen comes back.
    await page.keyboard.down('Alt');
    await page.keyboard.press('Shift');
    await page.keyboard.press('Control');
    await page.keyboard.up('Alt');
    await untilIdle(page, waits);
    assert.deepEqual((await canvasColours(page)).colours, colours);
  } finally {
    await page.browserContext().close();
    fs.rmSync(demo, {recursive: true, force: true});
  }
});

// Every path in the page's file system outside its devices and the show's folders.
function fileSystemPaths(page) {
  return page.evaluate(() => {
    const FS = window.flipshowPage.module.FS;
    const out = [];
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const full = `${dir === '/' ? '' : dir}/${name}`;
        if (['/dev', '/proc'].includes(full)) continue;
        out.push(full);
        if (FS.isDir(FS.stat(full).mode)) walk(full);
      }
    };
    walk('/');
    return out.sort();
  });
}

test('a dropped folder of scripts plays its .TXT files in name order; a bad zip is refused with its reason', async () => {
  const demo = unpackDemo();
  const files = {
    'scripts/B.TXT': 'B.MGB\r\n-k\r\n',
    'scripts/A.TXT': 'A.MGB xc yc\r\n-k\r\n',
    'scripts/A.MGB': fs.readFileSync(path.join(demo, 'A/SHOWS/PIC/CASTLE.MGB')),
    'scripts/B.MGB': fs.readFileSync(path.join(demo, 'A/SHOWS/PIC/KEYS.MGB')),
  };
  const tree = writeTree(files);
  const page = await openPage('scale=1&palette=gray');
  try {
    await untilIdle(page);
    await drop(page, 'scripts.zip', makeZip(Object.entries(files).map(([name, data]) => ({name, data: Buffer.from(data)}))));
    await page.waitForFunction(() => window.flipshowPage.status.plays === 2 && window.flipshowPage.idleWaits() > 0);
    assert.equal(await page.$eval('#show-name', (e) => e.textContent), 'scripts.zip');
    // F1 and F2 are A.TXT and B.TXT, as the native player plays each from its folder.
    assert.equal(screenDifference(await canvasGrays(page), nativeScreen([path.join(tree, 'scripts/A.TXT')], 'wait:1000')), '');
    const waits = await page.evaluate(() => window.flipshowPage.idleWaits());
    await pressKeys(page, 'F2');
    await untilIdle(page, waits);
    const shown = await canvasGrays(page);
    assert.equal(screenDifference(shown, nativeScreen([path.join(tree, 'scripts/B.TXT')], 'wait:1000')), '');

    const paths = await fileSystemPaths(page);
    const zeros = Buffer.alloc(65 * 1024 * 1024);
    const bad = [
      ['climbing.zip', [{name: 'A/../../escape.txt', data: Buffer.from('x')}], 'climbs out'],
      ['absolute.zip', [{name: '/abs.txt', data: Buffer.from('x')}], 'absolute'],
      ['drive.zip', [{name: 'C:\\abs.txt', data: Buffer.from('x')}], 'absolute'],
      ['large.zip', [{name: 'A/ZEROS.BMP', data: zeros, claimedSize: 1000}], 'more than 64 MiB'],
      ['split-large.zip', [{name: 'A/1.BMP', data: zeros.subarray(0, 60 * 1024 * 1024)},
                           {name: 'A/2.BMP', data: zeros.subarray(0, 5 * 1024 * 1024), stored: true}],
       'more than 64 MiB'],
      // One stream of 1 MB behind many entries, and more entries than any archive may hold.
      ['overlap.zip', overlapping(zeros.subarray(0, 1 << 20), 1000), 'overlap'],
      ['many.zip', makeZip(Array.from({length: 10001}, (_, i) => ({name: `A/${i}.TXT`}))), 'more than 10000 entries'],
      ['checksum.zip', [{name: 'A/X.TXT', data: Buffer.from('-k\r\n'), crc: 1234}], 'checksum'],
      ['empty.zip', [{name: 'README', data: Buffer.from('no scripts here')}], 'nor scripts'],
    ];
    for (const [name, entries, why] of bad) {
      await drop(page, name, Buffer.isBuffer(entries) ? entries : makeZip(entries));
      await page.waitForFunction((n) => window.flipshowPage.status.message.startsWith(n), {timeout: 20000}, name);
      const message = await page.$eval('#message', (e) => e.textContent);
      assert.ok(message.includes(why), `${name}: ${message}`);
    }
    await drop(page, 'not-a-zip.zip', Buffer.from('just text'));
    await page.waitForFunction(() => window.flipshowPage.status.message.startsWith('not-a-zip.zip: it is not a zip'));

    // Nothing was written, and the show goes on as it was.
    assert.deepEqual(await fileSystemPaths(page), paths);
    assert.equal((await status(page)).plays, 2);
    assert.equal(screenDifference(await canvasGrays(page), shown), '');
    assert.ok(await page.evaluate(() => window.flipshowPage.idleWaits()) > 0);
  } finally {
    await page.browserContext().close();
    fs.rmSync(demo, {recursive: true, force: true});
    fs.rmSync(tree, {recursive: true, force: true});
  }
});
