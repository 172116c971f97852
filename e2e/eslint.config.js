// The browser tests use the page's lint rules; run from here with the page's ESLint.
export { default } from '../frontend/eslint.config.js';
