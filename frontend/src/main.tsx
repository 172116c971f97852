// Boots the editor page.
import { createRoot } from 'react-dom/client';

function App() {
  return <main className="app-root">Durira</main>;
}

const root = document.getElementById('root');
if (root) createRoot(root).render(<App />);
