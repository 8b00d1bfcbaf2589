import { render } from 'preact';

function Page() {
  return <div>Vorlek</div>;
}

render(<Page />, document.getElementById('root')!);
