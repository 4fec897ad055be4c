// Everything a page writes to the browser's console, its workers' and worklets' lines
// included (puppeteer's own console event leaves those out), as { level, text }. Levels are
// the protocol's: 'verbose' (console.debug), 'info', 'warning', 'error'.
export async function watchConsole(page) {
  const lines = [];
  const session = await page.createCDPSession();
  session.on('Log.entryAdded', ({ entry }) => lines.push({ level: entry.level, text: entry.text }));
  session.on('Runtime.consoleAPICalled', ({ type, args }) => lines.push({
    level: { debug: 'verbose', log: 'info', info: 'info', warning: 'warning', error: 'error' }[type] ?? type,
    text: args.map((arg) => arg.value ?? arg.description ?? '').join(' '),
  }));
  await session.send('Log.enable');
  await session.send('Runtime.enable');
  return lines;
}

// The lines a person sees with the console at its default levels (all but verbose).
export const shown = (lines) => lines.filter((line) => line.level !== 'verbose');
