// Shown for an unknown route or a page that failed while loading.

export function ErrorView({ status, message }: { status: number; message: string }) {
  return (
    <main class="vk-error-view" role="alert">
      <h1>{status}</h1>
      <p>{message}</p>
    </main>
  );
}

export function notFoundMessage(path: string): string {
  return `Not found: ${path}`;
}
