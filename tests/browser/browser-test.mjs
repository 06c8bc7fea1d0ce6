// Browses the web pages of a whole temporary installation in Debian's chromium: corvane in a copy
// of the program folder, the substitute update service, whose log-in page hands out the access
// key, and pictures from the capture simulator. For each shipped language it logs in at phone and
// desktop sizes, steps through the snapshots, searches, switches modes and scripts, opens the
// live video and logs out, checking each page and saving a screenshot of it.
//
// node browser-test.mjs --modules DIR --program-folder DIR --service EXE --capture EXE --shots DIR
import {execFile, spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {parseArgs, promisify} from 'node:util';

const {values: options} = parseArgs({
  options: {
    'modules': {type: 'string'},
    'program-folder': {type: 'string'},
    'service': {type: 'string'},
    'capture': {type: 'string'},
    'shots': {type: 'string'},
  },
});
for (const name of ['modules', 'program-folder', 'service', 'capture', 'shots'])
  if (!options[name])
    throw new Error(`--${name} is required`);
const {chromium} = createRequire(path.join(options.modules, 'index.js'))('playwright-core');

const ChromiumFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
const Sizes = [
  {name: 'phone', viewport: {width: 390, height: 844}, deviceScaleFactor: 2, isMobile: true,
   hasTouch: true},
  {name: 'desktop', viewport: {width: 1366, height: 768}, deviceScaleFactor: 1},
];
// The shipped languages by the id that Engine.ini names; English is built in.
const Languages = [{code: 'en', id: 1033}, {code: 'es', id: 3082}, {code: 'de', id: 1031}];
const EnglishTexts = {
  Title: 'Direct video surveillance',
  Label: 'Remote surveillance',
  Lasttaken: 'Last snapshot',
  History: 'History',
  Searchsuccesful: 'Search succesful',
  Thumbsmode: 'Thumb mode',
  Snapsmode: 'Snaps mode',
  Scriptsdisabled: 'Scripts Off',
  Scriptsenabled: 'Scripts On',
  Disablescripts: 'Scripts Off',
  Enablescripts: 'Scripts On',
  VideoStatus: 'Realtime video',
  SessionClosed: 'Session ended',
};
// What the capture simulator names the sites.
const SiteNames = ['Entrance', 'Yard', 'Garage', 'Office'];
const WebUser = 'visitor';
const WebPassword = 'visitor-password';
// A service user whose name would be markup if a page took it as such.
const MarkupUser = '<i>Eve</i> & "Co"';
const MarkupPassword = 'eve-password';
// The site page looks at the latest picture every 5 s; twice that and more shows it has stopped.
const QuietWindowMs = 12000;
// Hourly stored snapshots over two and a half days, so that a day back finds one.
const HistoryCount = 60;
const HistoryStepSeconds = 3600;

class Failure extends Error {}

function expect(condition, message) {
  if (!condition)
    throw new Failure(message);
}

function expectEqual(actual, expected, what) {
  expect(actual === expected, `${what}: expected "${expected}", got "${actual}"`);
}

// --- The installation ---------------------------------------------------------------------------

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitUntil(what, done, ms = 30000) {
  const deadline = Date.now() + ms;
  while (!(await done())) {
    expect(Date.now() < deadline, `gave up waiting: ${what}`);
    await sleep(100);
  }
}

// "[Section]" lines and "key=value" lines of an INI text, as {section: {key: value}}.
function parseIni(text) {
  const sections = {};
  let section = sections[''] = {};
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    const header = /^\[(.*)\]$/.exec(line);
    if (header)
      section = sections[header[1].toLowerCase()] = {};
    else if (line.includes('=') && !line.startsWith(';'))
      section[line.slice(0, line.indexOf('='))] = line.slice(line.indexOf('=') + 1);
  }
  return sections;
}

class Installation {
  constructor() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-browser-'));
    this.app = path.join(this.root, 'app');
    this.data = path.join(this.root, 'data');
    this.children = new Set();
    this.corvane = null;
  }

  async prepare() {
    fs.cpSync(options['program-folder'], this.app, {recursive: true});
    for (const folder of ['home', 'xdg', 'run', 'data/Logs', 'data/Messages'])
      fs.mkdirSync(path.join(this.root, folder), {recursive: true, mode: 0o700});
    fs.writeFileSync(path.join(this.app, 'Service.ini'),
                     '[Service]\nAccountId=browser-account\nCustomerId=browser-customer\n' +
                         'CustomerKey=browser-key\nWebUser=admin\nWebPassword=admin-password\n' +
                         '[Admin]\nAccessCode=0123456789\n');
    await this.capture(['--history', String(HistoryCount), '--history-step',
                        String(HistoryStepSeconds)]);
    this.port = await freePort();
    await this.startService();
  }

  // One round of the capture simulator: new latest pictures and one more stored snapshot.
  async capture(extra = []) {
    await promisify(execFile)(options.capture, ['--data', this.data, '--rounds', '1', ...extra],
                              {env: {...process.env, QT_QPA_PLATFORM: 'offscreen'}});
  }

  spawnChild(file, args, spawnOptions) {
    const child = spawn(file, args, spawnOptions);
    this.children.add(child);
    child.exited = new Promise((resolve) => child.once('exit', resolve));
    child.exited.then(() => this.children.delete(child));
    return child;
  }

  async startService() {
    const child = this.spawnChild(options.service, [
      '--port', '0', '--public-ip', '127.0.0.1', '--user', `${WebUser}:${WebPassword}`,
      '--user', `${MarkupUser}:${MarkupPassword}`, '--web-address', this.base,
    ], {stdio: ['ignore', 'pipe', 'inherit']});
    let printed = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (text) => printed += text);
    await waitUntil('the substitute service prints its address',
                    () => /on http:\/\/127\.0\.0\.1:\d+/.test(printed), 10000);
    this.service = /on (http:\/\/127\.0\.0\.1:\d+)/.exec(printed)[1];
  }

  get base() {
    return `http://127.0.0.1:${this.port}`;
  }

  async serviceKey() {
    const reply = await fetch(`${this.service}/_control`);
    return /^accesskey=(.*)$/m.exec(await reply.text())?.[1] ?? '';
  }

  // Each start checks the public IP at once and so hands the service a new access key.
  async startCorvane(language) {
    fs.writeFileSync(path.join(this.app, 'Engine.ini'), [
      '[General]', `Language=${language.id}`, `LogPath=${this.data}/Logs/`,
      `MonitorIniPath=${this.data}/`, `CaptureSnapsPath=${this.data}/Captures/Snaps/`,
      `CaptureWebPath=${this.data}/Captures/Web/`,
      `HTTPServerMessagesPath=${this.data}/Messages/`, 'StartMinimizedTray=1', '', '[HTTP]',
      `HTTPServerPort=${this.port}`, '', '[IPCheck]', `IPServer=${this.service}`, '',
    ].join('\n'));
    const keyBefore = await this.serviceKey();
    this.output = fs.openSync(path.join(this.root, `corvane-${language.code}.txt`), 'w');
    this.corvane = this.spawnChild(path.join(this.app, 'corvane'), [], {
      cwd: this.root,
      stdio: ['ignore', this.output, this.output],
      env: {
        ...process.env,
        HOME: path.join(this.root, 'home'),
        XDG_DATA_HOME: path.join(this.root, 'xdg'),
        XDG_RUNTIME_DIR: path.join(this.root, 'run'),
        QT_QPA_PLATFORM: 'offscreen',
      },
    });
    await waitUntil('corvane serves its pages', () => accepts(this.port));
    await waitUntil('corvane hands the service an access key', async () => {
      const key = await this.serviceKey();
      return key !== '' && key !== keyBefore;
    });
  }

  async stopCorvane() {
    if (!this.corvane)
      return;
    await stopChild(this.corvane);
    fs.closeSync(this.output);
    this.corvane = null;
  }

  async stopAll() {
    await Promise.all([...this.children].map(stopChild));
    if (this.corvane) {
      fs.closeSync(this.output);
      this.corvane = null;
    }
  }

  logTail(lines = 40) {
    const log = path.join(this.data, 'Logs', 'Log-Engine.txt');
    const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '(no log)';
    return text.split('\n').slice(-lines).join('\n');
  }

  remove() {
    fs.rmSync(this.root, {recursive: true, force: true});
  }
}

// SIGTERM ends each program through its own shutdown; one that hangs is killed.
async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null)
    return;
  child.kill('SIGTERM');
  const ended = await Promise.race([child.exited.then(() => true), sleep(15000)]);
  if (!ended) {
    child.kill('SIGKILL');
    await child.exited;
  }
}

// --- Texts the pages must show -----------------------------------------------------------------

function textsOf(language) {
  if (language.id === 1033)
    return EnglishTexts;
  for (const file of fs.readdirSync(options['program-folder']).filter((f) => f.endsWith('.lng'))) {
    const ini = parseIni(fs.readFileSync(path.join(options['program-folder'], file), 'utf8'));
    if (Number(ini.language?.LANGID) !== language.id)
      continue;
    const texts = {};
    for (const name of Object.keys(EnglishTexts))
      texts[name] = ini.constants[`wcb_HTML_${name}`] ?? EnglishTexts[name];
    return texts;
  }
  throw new Failure(`no language file has LANGID=${language.id}`);
}

// --- Stamps "yyyymmdd_hhnnss" ------------------------------------------------------------------

function timeOf(stamp) {
  const parts = /^(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})$/.exec(stamp);
  expect(parts, `"${stamp}" is not a snapshot stamp`);
  return new Date(+parts[1], parts[2] - 1, +parts[3], +parts[4], +parts[5], +parts[6]);
}

const two = (n) => String(n).padStart(2, '0');
const hours = (ms) => ms / 3600000;

// --- The browser -------------------------------------------------------------------------------

class Browser {
  static async open(install, size, {javaScript = true} = {}) {
    const browser = new Browser();
    browser.install = install;
    browser.outside = [];
    browser.requests = [];
    browser.videoRequests = [];
    const profile = fs.mkdtempSync(path.join(install.root, 'profile-'));
    browser.context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ChromiumFlags,
      viewport: size.viewport,
      deviceScaleFactor: size.deviceScaleFactor,
      isMobile: size.isMobile ?? false,
      hasTouch: size.hasTouch ?? false,
      javaScriptEnabled: javaScript,
    });
    // Only the installation may be asked for anything. The live video, which the capture program
    // serves on port 6000 + site, is stood in for by the site's latest picture.
    await browser.context.route('**/*', (route) => {
      const url = new URL(route.request().url());
      if (url.hostname !== '127.0.0.1') {
        browser.outside.push(url.href);
        return route.abort();
      }
      const site = Number(url.port) - 6000;
      if (site >= 1 && site <= 4) {
        browser.videoRequests.push(url.href);
        return route.fulfill({
          contentType: 'image/jpeg',
          body: fs.readFileSync(
              path.join(install.data, 'Captures', 'Web', `snapshot_${site}_now.jpg`)),
        });
      }
      return route.continue();
    });
    browser.page = browser.context.pages()[0] ?? await browser.context.newPage();
    browser.page.setDefaultTimeout(20000);
    browser.page.on('request', (request) => browser.requests.push(request.url()));
    return browser;
  }

  close() {
    return this.context.close();
  }

  // Follows a link or sends a form and waits until the next page has loaded with its pictures.
  async go(selector) {
    await Promise.all([
      this.page.waitForNavigation({waitUntil: 'load'}),
      this.page.click(selector),
    ]);
  }

  async text(selector) {
    return (await this.page.locator(selector).first().innerText()).replace(/\s+/g, ' ').trim();
  }

  async status() {
    return this.text('#status');
  }

  async current() {
    return this.page.locator('body').getAttribute('data-current');
  }

  async pictureWidth(selector) {
    return this.page.locator(selector).evaluate((img) => img.complete ? img.naturalWidth : 0);
  }

  async logIn(name = WebUser, password = WebPassword) {
    await this.page.goto(`${this.install.service}/login`);
    await this.page.fill('input[name=name]', name);
    await this.page.fill('input[name=pass]', password);
    await this.go('button[type=submit]');
    const url = new URL(this.page.url());
    expectEqual(`${url.origin}${url.pathname}`, `${this.install.base}/index.html`,
                'the service sends the user on to');
  }

  requestsSince(start, pattern) {
    return this.requests.slice(start).filter(
        (url) => url.startsWith('http') && pattern.test(new URL(url).pathname));
  }

  // The page asks for nothing more while it is left alone.
  async expectQuiet(what) {
    const start = this.requests.length;
    await this.page.waitForTimeout(QuietWindowMs);
    const polled = this.requestsSince(start, /^\/(request\.html|snap\.jpg)$/);
    expect(polled.length === 0, `${what}, yet the page polled ${polled.join(', ')}`);
  }
}

// --- Checks of every page ----------------------------------------------------------------------

class Pages {
  constructor(shots) {
    this.shots = shots;
    this.layoutProblems = [];
  }

  // Nothing sticks out sideways or is cut off, every control can be clicked, and the page is
  // saved as a screenshot.
  async check(browser, name, prefix) {
    const page = browser.page;
    const where = `${prefix} ${name}`;
    const problems = await page.evaluate(() => {
      const found = [];
      const root = document.documentElement;
      if (root.scrollWidth > root.clientWidth)
        found.push(`the page is ${root.scrollWidth}px wide in a ${root.clientWidth}px window`);
      const describe = (element) => element.id ? `#${element.id}` :
          `${element.tagName.toLowerCase()}.${element.className} ` +
          `"${element.textContent.trim().slice(0, 40)}"`;
      for (const element of document.body.querySelectorAll('*')) {
        if (element.closest('svg'))
          continue;
        const style = getComputedStyle(element);
        // Left to assistive technology on purpose: the visually hidden labels.
        if (style.display === 'none' || style.display === 'inline' ||
            element.closest('.hide-narrow'))
          continue;
        const box = element.getBoundingClientRect();
        if (box.left < -0.5 || box.right > root.clientWidth + 0.5)
          found.push(`${describe(element)} reaches outside the window`);
        const scrolls = ['auto', 'scroll'];
        if (element.scrollWidth > element.clientWidth + 1 && !scrolls.includes(style.overflowX))
          found.push(`${describe(element)} is ${element.scrollWidth}px wide inside ` +
                     `${element.clientWidth}px`);
        if (element.scrollHeight > element.clientHeight + 1 && !scrolls.includes(style.overflowY))
          found.push(`${describe(element)} is ${element.scrollHeight}px high inside ` +
                     `${element.clientHeight}px`);
      }
      return found;
    });
    const controls = await page.locator('a[href], button, input:not([type=hidden])').all();
    for (const control of controls) {
      if (!(await control.isVisible()))
        continue;
      try {
        await control.click({trial: true, timeout: 3000});
      } catch (error) {
        problems.push(`${await control.evaluate((e) => e.outerHTML.slice(0, 80))} cannot be ` +
                      `clicked: ${error.message.split('\n')[0]}`);
      }
    }
    for (const problem of problems)
      this.layoutProblems.push(`${where}: ${problem}`);
    await page.mouse.move(0, 0);
    const file = `${prefix}-${String(++this.count[prefix]).padStart(2, '0')}-${name}.png`;
    await page.screenshot({path: path.join(this.shots, file), fullPage: true});
  }

  start(prefix) {
    this.count ??= {};
    this.count[prefix] = 0;
  }
}

// --- The walk through the pages ----------------------------------------------------------------

async function browse(install, pages, language, size, {thorough}) {
  const texts = textsOf(language);
  const prefix = `${language.code}-${size.name}`;
  pages.start(prefix);
  const browser = await Browser.open(install, size);
  const page = browser.page;
  try {
    // Start page: the user, the four sites with their latest pictures.
    await browser.logIn();
    expectEqual(await page.title(), texts.Title, 'start page title');
    expectEqual(await browser.text('h1'), texts.Label, 'start page heading');
    expectEqual(await browser.text('#user'), WebUser, 'user name');
    for (let site = 1; site <= 4; ++site) {
      expectEqual(await browser.text(`#site${site} .site-name`), SiteNames[site - 1],
                  `name of site ${site}`);
      expect(await browser.pictureWidth(`#site${site} img`) === 640,
             `the latest picture of site ${site} is shown on the start page`);
    }
    await pages.check(browser, 'start', prefix);

    await browser.go('#site1');
    expectEqual(await browser.status(), texts.Lasttaken, 'status of the latest snapshot');
    expectEqual(await browser.current(), 'now', 'snapshot shown');
    expect(await browser.pictureWidth('#snap') === 640, 'the latest picture is shown');
    await pages.check(browser, 'site-latest', prefix);

    // Previous, previous again, next: the newest stored snapshot, one before it, back again.
    await browser.go('#prevsnap');
    expectEqual(await browser.status(), texts.History, 'status after previous');
    const newest = await browser.current();
    expect(await browser.pictureWidth('#snap') > 0, `the stored picture ${newest} is shown`);
    expectEqual(await browser.page.locator('#stamp').getAttribute('data-stamp'), newest,
                'stamp shown');
    await pages.check(browser, 'site-previous', prefix);
    await browser.go('#prevsnap');
    const older = await browser.current();
    expect(timeOf(older) < timeOf(newest), `previous of ${newest} is ${older}`);
    await browser.go('#nextsnap');
    expectEqual(await browser.current(), newest, 'next after previous');

    // A day back: the snapshot nearest the same time of the day before.
    await browser.go('#prevday');
    expectEqual(await browser.status(), texts.History, 'status after a day back');
    const dayBack = await browser.current();
    const apart = hours(timeOf(newest) - timeOf(dayBack));
    expect(apart >= 22 && apart <= 26, `a day back from ${newest} shows ${dayBack}`);
    await pages.check(browser, 'site-day-back', prefix);

    // A search with a date finds the first snapshot after the typed minute.
    const typed = new Date(timeOf(newest).getTime() - 5.5 * 3600000);
    typed.setSeconds(0, 0);
    await page.fill('#datetime', `${two(typed.getHours())}:${two(typed.getMinutes())} ` +
                                     `${two(typed.getDate())}/${two(typed.getMonth() + 1)}/` +
                                     `${typed.getFullYear()}`);
    await browser.go('#search');
    expectEqual(await browser.status(), texts.Searchsuccesful, 'status after a search');
    const found = await browser.current();
    const after = hours(timeOf(found) - typed);
    expect(after > 0 && after <= 1, `a search for ${typed} shows ${found}`);
    await pages.check(browser, 'site-search', prefix);

    // Thumbs mode keeps the snapshot and shows its thumbnail; snaps mode brings the picture back.
    await browser.go('#mode');
    expectEqual(await browser.status(), texts.Thumbsmode, 'status in thumbs mode');
    expectEqual(await browser.current(), found, 'snapshot kept in thumbs mode');
    expectEqual(await page.locator('#snap').getAttribute('width'), '320', 'thumbs mode width');
    expect(await browser.pictureWidth('#snap') === 160, 'the stored thumbnail is shown');
    await pages.check(browser, 'site-thumbs', prefix);
    await browser.go('#now');
    expectEqual(await browser.current(), 'thu', 'latest in thumbs mode');
    expectEqual(await browser.status(), texts.Lasttaken, 'status of the latest thumbnail');
    await browser.go('#mode');
    expectEqual(await browser.status(), texts.Snapsmode, 'status in snaps mode');
    expectEqual(await browser.current(), 'now', 'latest in snaps mode');

    // Scripts off: the page stands still.
    await browser.go('#scripts');
    expectEqual(await browser.status(), texts.Scriptsdisabled, 'status with scripts off');
    expect(await page.locator('body').getAttribute('onload') === null, 'no script runs');
    expectEqual(await browser.text('#scripts'), texts.Disablescripts, 'scripts switch off');
    await pages.check(browser, 'site-scripts-off', prefix);
    if (thorough)
      await browser.expectQuiet('scripts are off');

    // Scripts on: the status line follows the latest step of the polls, and so does the picture.
    const pollsBefore = browser.requests.length;
    await browser.go('#scripts');
    expectEqual(await browser.text('#scripts'), texts.Enablescripts, 'scripts switch on');
    await waitUntil('the status line follows the latest picture',
                    async () => (await browser.status()) === texts.Lasttaken);
    expect(browser.requestsSince(pollsBefore, /^\/request\.html$/).length > 0,
           'the status line is read from /request.html');
    const source = new URL(await page.locator('#snap').evaluate((img) => img.src));
    expect(source.pathname === '/snap.jpg' && source.searchParams.get('index') === '1',
           `the picture is fetched anew from /snap.jpg, not ${source}`);
    if (thorough) {
      const before = await page.locator('#snap').screenshot();
      await sleep(1100);
      await install.capture();
      await waitUntil('the picture follows a new capture',
                      async () => !before.equals(await page.locator('#snap').screenshot()));
    }
    await pages.check(browser, 'site-scripts-on', prefix);
    if (thorough) {
      await browser.go('#prevsnap');
      await browser.expectQuiet('a stored snapshot is shown');
    }

    // Live video of the site, from the capture program's port for it.
    await browser.go('#video');
    expectEqual(await browser.status(), texts.VideoStatus, 'status of the live video');
    expect(browser.videoRequests.includes('http://127.0.0.1:6001/'),
           `the video is asked for at port 6001: ${browser.videoRequests.join(', ')}`);
    expect(await browser.pictureWidth('#video-picture') > 0, 'the live picture is shown');
    await pages.check(browser, 'video', prefix);
    await browser.go('#snapshots');
    expectEqual(await browser.status(), texts.Lasttaken, 'back at the snapshots');

    // A site page asked for with markup as its "index" shows that text, it runs nothing.
    if (thorough) {
      const index = '1"><img src=x onerror="window.injected=1">';
      await page.goto(`${install.base}/site.html?index=${encodeURIComponent(index)}`);
      expectEqual(await page.locator('body').getAttribute('data-site'), index, 'index as received');
      expect(await page.locator('img[src=x]').count() === 0 &&
                 await page.evaluate(() => window.injected === undefined),
             'markup in "index" became part of the page');
      expectEqual(await page.locator('input[name=index]').inputValue(), index, 'index in the form');
    }

    // Log-out: the session has ended and its cookie lets nobody in again. Whatever the page
    // asked for next would start and end sessions of its own.
    const logOutStart = browser.requests.length;
    await browser.go('#logout');
    expectEqual(await browser.text('h1'), texts.SessionClosed, 'log-out page');
    const logOutRequests = browser.requestsSince(logOutStart, /./);
    expect(logOutRequests.length === 1,
           `the log-out page asks for nothing more: ${logOutRequests.join(', ')}`);
    await pages.check(browser, 'logout', prefix);
    await page.goto(`${install.base}/site.html?index=1`);
    expectEqual(await browser.text('h1'), texts.SessionClosed, 'a page after the log-out');

    expect(browser.outside.length === 0,
           `the pages asked for things outside the installation: ${browser.outside.join(', ')}`);
  } finally {
    await browser.close();
  }
}

// A browser without JavaScript gets everywhere by links and forms alone.
async function browseWithoutJavaScript(install) {
  const texts = EnglishTexts;
  const browser = await Browser.open(install, Sizes[1], {javaScript: false});
  try {
    await browser.logIn(MarkupUser, MarkupPassword);
    expectEqual(await browser.text('#user'), MarkupUser, 'no JavaScript: user name as text');
    expect(await browser.page.locator('#user i').count() === 0,
           'no JavaScript: the user name is no markup');
    await browser.go('#site2');
    expectEqual(await browser.status(), texts.Lasttaken, 'no JavaScript: latest');
    await browser.go('#prevsnap');
    expectEqual(await browser.status(), texts.History, 'no JavaScript: previous');
    await browser.go('#nextsnap');
    expectEqual(await browser.current(), 'now', 'no JavaScript: next returns to the latest');
    await browser.page.fill('#datetime', '00:00');
    await browser.go('#search');
    expect([texts.Searchsuccesful, texts.Lasttaken].includes(await browser.status()),
           'no JavaScript: search');
    await browser.go('#mode');
    expectEqual(await browser.status(), texts.Thumbsmode, 'no JavaScript: thumbs mode');
    await browser.go('#logout');
    expectEqual(await browser.text('h1'), texts.SessionClosed, 'no JavaScript: log-out');
  } finally {
    await browser.close();
  }
}

async function main() {
  fs.mkdirSync(options.shots, {recursive: true});
  for (const file of fs.readdirSync(options.shots).filter((f) => f.endsWith('.png')))
    fs.rmSync(path.join(options.shots, file));

  const install = new Installation();
  const ending = async (signal) => {
    await install.stopAll();
    install.remove();
    process.exit(128 + os.constants.signals[signal]);
  };
  process.once('SIGINT', ending);
  process.once('SIGTERM', ending);

  const pages = new Pages(options.shots);
  let failed = false;
  try {
    await install.prepare();
    for (const language of Languages) {
      await install.startCorvane(language);
      for (const size of Sizes) {
        console.log(`${language.code} ${size.name} ...`);
        await browse(install, pages, language, size,
                     {thorough: language.id === 1033 && size.name === 'desktop'});
      }
      if (language.id === 1033) {
        console.log('en without JavaScript ...');
        await browseWithoutJavaScript(install);
      }
      await install.stopCorvane();
    }
  } catch (error) {
    failed = true;
    console.error(error instanceof Failure ? `FAILED: ${error.message}` : error);
    console.error(`--- corvane's log ---\n${install.logTail()}`);
  } finally {
    await install.stopAll();
    install.remove();
  }
  if (pages.layoutProblems.length > 0) {
    failed = true;
    console.error(`FAILED: layout\n  ${pages.layoutProblems.join('\n  ')}`);
  }
  console.log(`Screenshots in ${options.shots}`);
  process.exit(failed ? 1 : 0);
}

await main();
