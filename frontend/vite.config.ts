import { defineConfig } from 'vitest/config';
import { stickerPacksPlugin } from './scripts/stickerPacks.mjs';
import { stickmanPackPlugin } from './scripts/stickmanPack.mjs';
import { tablerSetPlugin } from './scripts/tablerSet.mjs';

// The page is served by the program itself from its embedded files; no inline scripts or styles.
export default defineConfig({
  base: '/',
  plugins: [stickerPacksPlugin(), tablerSetPlugin(), stickmanPackPlugin()],
  build: {
    target: 'es2022',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    // The sound-chain worklet is its own entry with a fixed name, so audio contexts can add it by path.
    rollupOptions: {
      input: { index: 'index.html', 'durira-sound-chain': 'src/services/sound/soundChainWorklet.ts', 'durira-recorder': 'src/services/sound/recorderWorklet.ts', 'durira-onset-probe': 'src/services/preview/onsetProbeWorklet.ts' },
      output: {
        entryFileNames: (chunk) => (chunk.name.startsWith('durira-') ? 'assets/[name].js' : 'assets/[name]-[hash].js'),
      },
    },
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'scripts/**/*.test.mjs'],
  },
});
