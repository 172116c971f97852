// WebGPU needs flags the program's window does not pass: Debian's Chromium with SwiftShader's Vulkan,
// on a secure origin served by the test itself.
import { chromium } from 'playwright-core';

/** A browser with WebGPU and a context whose pages load https://render.test/ with the given script. */
export async function webGpuBrowser() {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--enable-unsafe-webgpu', '--enable-features=Vulkan', '--use-vulkan=swiftshader', '--use-webgpu-adapter=swiftshader'],
  });
  const context = await browser.newContext();
  await context.route('https://render.test/**', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>render</title>' }));
  const openPage = async (script) => {
    const page = await context.newPage();
    await page.goto('https://render.test/');
    await page.evaluate(await script);
    return page;
  };
  return { browser, context, openPage };
}
