// Reading the timeline's lane drawing back from the page's pixels.

// The share of the pixels over the content area of the first clip block that matches `selector`
// (inside its border, below its name strip, and within the lanes' view) that a lane canvas has drawn on.
export const drawnShare = (page, selector) => page.evaluate((sel) => {
  const clip = document.querySelector(sel).getBoundingClientRect();
  const body = document.querySelector('.timeline-body');
  const view = body.getBoundingClientRect();
  const lanesLeft = document.querySelector('.timeline-headers').getBoundingClientRect().right;
  const area = {
    left: Math.max(clip.left + 3, lanesLeft),
    top: clip.top + 17,
    right: Math.min(clip.right - 3, view.left + body.clientWidth),
    bottom: clip.bottom - 4,
  };
  let drawn = 0;
  let total = 0;
  for (const canvas of document.querySelectorAll('.timeline-canvas')) {
    if (canvas.style.display === 'none') continue;
    const box = canvas.getBoundingClientRect();
    const ratio = canvas.width / box.width;
    const left = Math.max(area.left, box.left);
    const right = Math.min(area.right, box.right);
    if (right <= left) continue;
    const x = Math.round((left - box.left) * ratio);
    const y = Math.round((area.top - box.top) * ratio);
    const w = Math.round((right - left) * ratio);
    const h = Math.round((area.bottom - area.top) * ratio);
    if (w <= 0 || h <= 0) continue;
    const data = canvas.getContext('2d').getImageData(x, y, w, h).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) drawn += 1;
    total += w * h;
  }
  const wanted = Math.round((area.right - area.left) * (window.devicePixelRatio || 1)) * Math.round((area.bottom - area.top) * (window.devicePixelRatio || 1));
  return drawn / Math.max(total, wanted, 1);
}, selector);
